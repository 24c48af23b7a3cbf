//! Signatures that the rebuilt function must keep working: generics and where clauses,
//! lifetimes, `impl Trait` in both positions, `unsafe fn`, `extern "C" fn`, qualifiers and
//! attributes, trait methods, and inner attributes at the top of the body.

use std::fmt::{Debug, Display};

use logweave::testing::capture;
use logweave_attributes::instrument;

#[instrument]
fn generic<T: Debug + Clone>(t: T) -> T {
    t.clone()
}

#[instrument(ret)]
fn where_clause<T, U>(t: T, u: U) -> usize
where
    T: AsRef<str> + Debug,
    U: IntoIterator<Item = u8> + Debug + Clone,
{
    t.as_ref().len() + u.into_iter().count()
}

#[instrument(ret)]
fn lifetimes<'a, 'b: 'a>(a: &'a str, b: &'b str) -> &'a str {
    if a.len() >= b.len() {
        a
    } else {
        b
    }
}

#[instrument]
fn const_generic<const N: usize>(values: [u8; N]) -> usize {
    N + values.len()
}

#[test]
fn generic_functions() {
    let log = capture(|| {
        assert_eq!(generic(vec!['a']), ['a']);
        assert_eq!(where_clause("ab", vec![1, 2, 3]), 5);
        assert_eq!(lifetimes("a", "bc"), "bc");
        assert_eq!(const_generic([1, 2]), 4);
    });
    assert_eq!(
        log.tree(),
        "generic{t=?['a']}\n\
         where_clause{t=?\"ab\" u=?[1, 2, 3]}\n  INFO return=?5\n\
         lifetimes{a=a b=bc}\n  INFO return=?\"bc\"\n\
         const_generic{values=?[1, 2]}\n"
    );
}

#[instrument]
fn returns_impl_trait(limit: u8) -> impl Iterator<Item = u8> {
    (0..limit).filter(|n| n % 2 == 0)
}

#[instrument(err)]
fn impl_trait_inside_a_result(n: u8) -> Result<impl Display, String> {
    if n == 0 {
        return Err(String::from("zero"));
    }
    Ok(n * 10)
}

#[instrument(skip(f))]
fn impl_trait_argument(x: impl Debug, f: impl Fn(u8) -> u8) -> u8 {
    let _ = format!("{x:?}");
    f(2)
}

#[test]
fn impl_trait_in_return_and_argument_position() {
    let log = capture(|| {
        assert_eq!(returns_impl_trait(5).collect::<Vec<_>>(), [0, 2, 4]);
        assert_eq!(
            impl_trait_inside_a_result(4).map(|v| v.to_string()),
            Ok(String::from("40"))
        );
        assert!(impl_trait_inside_a_result(0).is_err());
        assert_eq!(impl_trait_argument("x", |n| n + 1), 3);
    });
    assert_eq!(
        log.tree(),
        "returns_impl_trait{limit=5}\n\
         impl_trait_inside_a_result{n=4}\n\
         impl_trait_inside_a_result{n=0}\n  ERROR error=%zero\n\
         impl_trait_argument{x=?\"x\"}\n"
    );
}

#[instrument]
fn trait_object_with_absolute_path(n: u8) -> Box<dyn ::core::fmt::Debug + ::core::marker::Send> {
    Box::new(n)
}

#[instrument]
fn borrowed_trait_object(value: &(dyn ::core::fmt::Debug + Sync)) -> String {
    format!("{value:?}")
}

#[test]
fn trait_objects_whose_bounds_are_absolute_paths() {
    let log = capture(|| {
        assert_eq!(format!("{:?}", trait_object_with_absolute_path(3)), "3");
        assert_eq!(borrowed_trait_object(&'c'), "'c'");
    });
    assert_eq!(
        log.tree(),
        "trait_object_with_absolute_path{n=3}\nborrowed_trait_object{value=?'c'}\n"
    );
}

/// # Safety
///
/// `p` must point to a readable byte.
#[instrument]
unsafe fn read_raw(p: *const u8) -> u8 {
    unsafe { *p }
}

#[instrument]
extern "C" fn c_abi(x: i32) -> i32 {
    x * 3
}

#[instrument(ret)]
pub(crate) unsafe extern "C" fn everything_at_once(x: u32) -> u32 {
    x + 1
}

#[test]
fn unsafe_and_foreign_abi_functions() {
    let byte = 42u8;
    let log = capture(|| {
        // SAFETY: `byte` lives for the whole call.
        assert_eq!(unsafe { read_raw(&byte) }, 42);
        assert_eq!(c_abi(2), 6);
        let as_pointer: extern "C" fn(i32) -> i32 = c_abi;
        assert_eq!(as_pointer(3), 9);
        // SAFETY: no requirement beyond the ABI.
        assert_eq!(unsafe { everything_at_once(1) }, 2);
    });
    let calls: Vec<String> = log
        .spans_named("c_abi")
        .iter()
        .map(|s| s.fields_text())
        .collect();
    assert_eq!(calls, ["x=2", "x=3"]);
    assert!(log.span("read_raw").value("p").unwrap().starts_with("0x"));
    assert_eq!(log.tree().lines().last(), Some("  INFO return=?2"));
}

/// Documentation and other attributes stay on the function.
#[must_use]
#[inline]
#[instrument]
#[allow(clippy::let_and_return)]
fn keeps_its_attributes(n: u8) -> u8 {
    let doubled = n * 2;
    doubled
}

#[deny(unused)]
mod inner_attributes {
    use logweave_attributes::instrument;

    // The inner attribute must stay an attribute of the function: the module denies the
    // unused variable below, the function allows it.
    #[instrument]
    pub fn with_inner_attribute(n: u8) -> u8 {
        #![allow(unused)]
        let unused = n;
        n + 1
    }

    #[instrument(ret)]
    pub fn with_inner_attribute_and_events(n: u8) -> u8 {
        #![allow(unused)]
        let unused = n;
        n + 2
    }
}

#[test]
fn attributes_on_and_inside_the_function_are_kept() {
    let log = capture(|| {
        assert_eq!(keeps_its_attributes(2), 4);
        assert_eq!(inner_attributes::with_inner_attribute(1), 2);
        assert_eq!(inner_attributes::with_inner_attribute_and_events(1), 3);
    });
    assert_eq!(
        log.tree(),
        "keeps_its_attributes{n=2}\n\
         with_inner_attribute{n=1}\n\
         with_inner_attribute_and_events{n=1}\n  INFO return=?3\n"
    );
}

trait Shape {
    fn sides(&self) -> u8;

    #[instrument(skip(self), fields(sides = self.sides()))]
    fn describe(&self, prefix: &str) -> String {
        format!("{prefix}{}", self.sides())
    }
}

#[derive(Debug)]
struct Square;

impl Shape for Square {
    #[instrument]
    fn sides(&self) -> u8 {
        4
    }
}

#[test]
fn trait_methods_with_default_bodies_and_in_impls() {
    let log = capture(|| {
        assert_eq!(Square.describe("n="), "n=4");
    });
    // `sides` runs twice: once for the custom field (while the span is being created, so
    // before `describe` is entered) and once in the body.
    assert_eq!(
        log.tree(),
        "sides{self=?Square}\ndescribe{prefix=n= sides=4}\n  sides{self=?Square}\n"
    );
}
