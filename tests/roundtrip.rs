//! Items under `#[instrument]` keep what they were: they compile and behave as written, with every
//! kind of syntax the compiler can hand the macro.

use std::ffi::CStr;
use std::fmt::Debug;
use std::future::Future;
use std::panic::Location;
use std::pin::Pin;
use std::task::{Context, Poll};

use logweave::testing::block_on;
use logweave_attributes::instrument;

/// A future that is pending once, so that an `async fn` really suspends.
struct YieldOnce(bool);

impl Future for YieldOnce {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            Poll::Ready(())
        } else {
            self.0 = true;
            Poll::Pending
        }
    }
}

#[instrument(skip(extra))]
#[allow(clippy::multiple_bound_locations)]
fn generic<'a, T: Debug + Clone, const N: usize>(
    items: &'a [T; N],
    extra: impl Into<u64>,
) -> (usize, String, u64)
where
    T: PartialEq,
{
    let first: Option<&'a T> = items.first();
    (N, format!("{:?}", first.cloned()), extra.into())
}

#[test]
fn generic_function() {
    assert_eq!(generic(&[3u8, 4, 5], 7u32), (3, "Some(3)".to_string(), 7));
}

#[instrument(level = "debug", skip(b))]
async fn add_later(a: u32, b: u32) -> u32 {
    YieldOnce(false).await;
    a + b
}

#[instrument]
async fn sum_all(values: Vec<u32>) -> u32 {
    let mut total = 0;
    for v in values {
        total = add_later(total, v).await;
    }
    total
}

#[test]
fn async_functions() {
    assert_eq!(block_on(sum_all(vec![1, 2, 3, 4])), 10);
}

#[instrument]
fn r#match(r#type: u8, r#fn: u8) -> u8 {
    let r#loop = r#type * 10;
    r#loop + r#fn
}

#[test]
fn raw_identifiers() {
    assert_eq!(r#match(4, 2), 42);
}

/// Documented, and the caller's location is tracked: outer attributes survive.
#[instrument]
#[track_caller]
fn caller_line() -> u32 {
    Location::caller().line()
}

#[test]
fn outer_attributes() {
    let expected = line!() + 1;
    let line = caller_line();
    assert_eq!(line, expected);
}

#[instrument]
fn inner_attributes_and_statements() -> u32 {
    #![allow(unused_variables)]
    let unused = 5;
    #[allow(unused_mut)]
    let mut kept = 1;
    #[cfg(any())]
    {
        kept = 100;
    }
    kept
}

#[test]
fn attributes_inside_the_body() {
    assert_eq!(inner_attributes_and_statements(), 1);
}

#[instrument]
#[allow(clippy::type_complexity)]
fn literals() -> (
    String,
    String,
    Vec<u8>,
    u8,
    char,
    u64,
    u32,
    f64,
    f32,
    &'static CStr,
    i64,
) {
    (
        "tab\there \"quoted\" \u{e9}\n".to_string(),
        r#"raw "with" quotes"#.to_string(),
        b"by\x00tes".to_vec(),
        b'\'',
        '\u{1F980}',
        1_000_000u64,
        0xff_u32 + 0o17 + 0b1010,
        1e3 + 2.5,
        2.75f32,
        c"c string",
        -42i64,
    )
}

#[test]
fn literals_survive() {
    let (s, raw, bytes, b, c, big, based, f, f32_, cs, neg) = literals();
    assert_eq!(s, "tab\there \"quoted\" é\n");
    assert_eq!(raw, "raw \"with\" quotes");
    assert_eq!(bytes, vec![b'b', b'y', 0, b't', b'e', b's']);
    assert_eq!(b, 39);
    assert_eq!(c, '🦀');
    assert_eq!(big, 1_000_000);
    assert_eq!(based, 255 + 15 + 10);
    assert_eq!(f, 1002.5);
    assert_eq!(f32_, 2.75f32);
    assert_eq!(cs.to_bytes(), b"c string");
    assert_eq!(neg, -42);
}

#[instrument]
fn operators_and_closures(v: &[i32]) -> (i32, bool, Vec<i32>) {
    let mut acc = 0;
    'outer: for (i, x) in v.iter().enumerate() {
        if i >= 3 || *x < 0 {
            break 'outer;
        }
        acc += x << 1;
        acc >>= 0;
        acc -= -1;
    }
    let ok = acc != 0 && (acc > 2 || acc <= -2) && !matches!(v, [] | [0, ..]);
    let doubled = v
        .iter()
        .map(|x| x * 2)
        .filter(move |x| *x >= 0)
        .collect::<Vec<_>>();
    (acc, ok, doubled)
}

#[test]
fn operators() {
    assert_eq!(
        operators_and_closures(&[1, 2, 3, 4]),
        (15, true, vec![2, 4, 6, 8])
    );
}

#[derive(Debug, Default)]
struct Counter {
    count: u32,
}

trait Bump {
    fn bump_by(&mut self, by: u32) -> u32;
}

impl Counter {
    #[instrument]
    fn new() -> Self {
        Self::default()
    }

    #[instrument(skip(self))]
    fn bump(&mut self) -> u32 {
        self.count += 1;
        self.count
    }

    #[instrument]
    async fn bump_later(&mut self) -> u32 {
        YieldOnce(false).await;
        self.bump()
    }
}

impl Bump for Counter {
    #[instrument]
    fn bump_by(&mut self, by: u32) -> u32 {
        self.count += by;
        self.count
    }
}

#[test]
fn methods() {
    let mut c = Counter::new();
    assert_eq!(c.bump(), 1);
    assert_eq!(c.bump_by(10), 11);
    assert_eq!(block_on(c.bump_later()), 12);
}

#[instrument]
pub(crate) unsafe fn read_raw(p: *const u32) -> u32 {
    unsafe { *p }
}

#[instrument]
extern "C" fn c_abi(x: i32) -> i32 {
    x.wrapping_neg()
}

#[test]
fn qualifiers() {
    let v = 9u32;
    assert_eq!(unsafe { read_raw(&v) }, 9);
    assert_eq!(c_abi(5), -5);
}

fn helper() -> u32 {
    41
}

// Tokens from a `macro_rules!` expansion: `$crate` and an invisible group around `$e`, which
// must keep `$e` together (`(1 + 2) * 2`, not `1 + 2 * 2`).
macro_rules! make_functions {
    ($e:expr) => {
        #[instrument]
        fn through_macro() -> u32 {
            $crate::helper() + 1
        }

        #[instrument]
        fn invisible_group() -> i32 {
            $e * 2
        }
    };
}

make_functions!(1 + 2);

#[test]
fn tokens_from_macro_rules() {
    assert_eq!(through_macro(), 42);
    assert_eq!(invisible_group(), 6);
}

#[instrument]
#[allow(
    unused_braces,
    unused_parens,
    clippy::double_parens,
    clippy::redundant_closure_call
)]
fn nested_groups() -> usize {
    let v: [[[u8; 2]; 2]; 1] = [[[1, 2], [3, 4]]];
    let s = {
        {
            {
                (|| (v.len()))()
            }
        }
    };
    s + v[0][1][1] as usize
}

#[test]
fn nesting() {
    assert_eq!(nested_groups(), 5);
}
