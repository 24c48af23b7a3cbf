//! The span's fields: which parameters are recorded and how, `skip`, `skip_all`, and custom
//! fields of every form, through the real compiler and the test collector.
//!
//! A plain value must implement `logweave::field::Value`, which `char`, `Vec` or `Option` do
//! not: a parameter recorded by value when it should have gone through `Debug` does not even
//! compile, and one recorded through `Debug` when it should be a value shows up with `?`.

use std::fmt;
use std::num::{NonZeroU64, Wrapping};

use logweave::field::Recorded;
use logweave::testing::capture;
use logweave::Span;
use logweave_attributes::instrument;

#[allow(clippy::too_many_arguments)]
#[instrument]
fn primitives(
    n: u8,
    s: &str,
    owned: String,
    flag: bool,
    ratio: f64,
    big: NonZeroU64,
    wrapped: Wrapping<i32>,
    by_mut_ref: &mut u16,
) {
    *by_mut_ref += 1;
}

#[allow(clippy::boxed_local)]
#[instrument]
fn through_debug(v: Vec<u8>, c: char, o: Option<u8>, pair: (u8, u8), arr: [u8; 2], b: Box<u8>) {}

#[test]
fn parameters_are_recorded_by_value_or_through_debug_by_their_declared_type() {
    let log = capture(|| {
        let mut counter = 7;
        primitives(
            1,
            "hi",
            String::from("own"),
            true,
            0.5,
            NonZeroU64::new(9).unwrap(),
            Wrapping(-3),
            &mut counter,
        );
        assert_eq!(counter, 8);
        through_debug(vec![1, 2], 'x', Some(3), (4, 5), [6, 7], Box::new(8));
    });
    assert_eq!(
        log.tree(),
        "primitives{n=1 s=hi owned=own flag=true ratio=0.5 big=9 wrapped=-3 by_mut_ref=7}\n\
         through_debug{v=?[1, 2] c=?'x' o=?Some(3) pair=?(4, 5) arr=?[6, 7] b=?8}\n"
    );
    let span = log.span("primitives");
    assert!(span
        .fields
        .iter()
        .all(|field| field.value().recorded() == Recorded::Value));
    let span = log.span("through_debug");
    assert!(span
        .fields
        .iter()
        .all(|field| field.value().recorded() == Recorded::Debug));
}

#[instrument]
fn binding_modes(mut count: u8, _unused: u8, _: u8) -> u8 {
    count += 1;
    count
}

#[instrument]
fn r#match(r#type: u8) -> u8 {
    r#type
}

#[test]
fn binding_modes_underscores_and_raw_identifiers() {
    let log = capture(|| {
        assert_eq!(binding_modes(1, 2, 3), 2);
        assert_eq!(r#match(4), 4);
    });
    // `mut` does not change the name, `_unused` is an ordinary name, `_` records nothing. The
    // raw identifier keeps its `r#` in the span's name; the framework drops it from field names.
    assert_eq!(
        log.tree(),
        "binding_modes{count=1 _unused=2}\nr#match{type=4}\n"
    );
}

/// Names outside ASCII, and one of more than 127 bytes, whose length is two bytes where the macro
/// hands tokens to the engine.
#[instrument]
fn größe(
    länge: u8,
    a_parameter_name_long_enough_that_its_length_takes_two_bytes_where_the_macro_hands_it_to_the_engine_and_back_again_past_128_bytes: u8,
) -> u8 {
    länge + a_parameter_name_long_enough_that_its_length_takes_two_bytes_where_the_macro_hands_it_to_the_engine_and_back_again_past_128_bytes
}

#[test]
fn names_outside_ascii_and_long_names() {
    let log = capture(|| assert_eq!(größe(1, 2), 3));
    assert_eq!(log.tree(), "größe{länge=1 a_parameter_name_long_enough_that_its_length_takes_two_bytes_where_the_macro_hands_it_to_the_engine_and_back_again_past_128_bytes=2}\n");
}

/// No `Debug`: only its parts can be recorded.
struct Point {
    x: i32,
    y: i32,
}

#[instrument]
fn tuple_pattern((a, b): (u8, u8)) -> u8 {
    a + b
}

#[instrument]
fn struct_pattern(Point { x, y }: Point) -> i32 {
    x * y
}

#[instrument]
fn renamed_and_rest(Point { x: px, .. }: Point) -> i32 {
    px
}

#[instrument]
fn reference_pattern(&x: &u8) -> u8 {
    x
}

#[instrument]
fn binding_with_subpattern(all @ (a, _): (u8, u8), [first, _]: [u8; 2]) -> u8 {
    all.1 + a + first
}

#[test]
fn destructured_parameters_record_their_bindings() {
    let log = capture(|| {
        assert_eq!(tuple_pattern((1, 2)), 3);
        assert_eq!(struct_pattern(Point { x: 3, y: 4 }), 12);
        assert_eq!(renamed_and_rest(Point { x: 5, y: 6 }), 5);
        assert_eq!(reference_pattern(&7), 7);
        assert_eq!(binding_with_subpattern((1, 2), [3, 4]), 6);
    });
    // Bindings inside tuple and struct patterns go through `Debug` whatever their type; a
    // binding reached through `&` keeps the declared type's choice; a slice pattern and the
    // parts after `@` record nothing.
    assert_eq!(
        log.tree(),
        "tuple_pattern{a=?1 b=?2}\n\
         struct_pattern{x=?3 y=?4}\n\
         renamed_and_rest{px=?5}\n\
         reference_pattern{x=7}\n\
         binding_with_subpattern{all=?(1, 2)}\n"
    );
}

#[derive(Debug, Clone)]
struct Counter {
    n: u32,
}

impl Counter {
    #[instrument]
    fn get(&self) -> u32 {
        self.n
    }

    #[instrument]
    fn bump(&mut self, by: u32) {
        self.n += by;
    }

    #[allow(clippy::boxed_local)]
    #[instrument]
    fn boxed(self: Box<Self>) -> u32 {
        self.n
    }

    #[instrument]
    fn consume(self) -> u32 {
        self.n
    }

    #[instrument(skip(self), fields(n = self.n, self.twice = self.n * 2))]
    fn peek(&self) -> u32 {
        self.n
    }
}

#[test]
fn receivers_are_recorded_as_self_through_debug() {
    let log = capture(|| {
        let mut counter = Counter { n: 1 };
        assert_eq!(counter.get(), 1);
        counter.bump(2);
        assert_eq!(Box::new(counter.clone()).boxed(), 3);
        assert_eq!(counter.peek(), 3);
        assert_eq!(counter.consume(), 3);
    });
    // The receiver is recorded when the span is created, before the body runs.
    assert_eq!(
        log.tree(),
        "get{self=?Counter { n: 1 }}\n\
         bump{self=?Counter { n: 1 } by=2}\n\
         boxed{self=?Counter { n: 3 }}\n\
         peek{n=3 self.twice=6}\n\
         consume{self=?Counter { n: 3 }}\n"
    );
}

/// Neither `Debug` nor a plain value: recording it would not compile.
struct Connection;

#[instrument(skip(secret, conn))]
fn login(user: &str, secret: String, conn: Connection) -> usize {
    let _ = conn;
    user.len() + secret.len()
}

#[instrument(skip_all)]
fn skip_everything(conn: Connection, n: u8) -> u8 {
    let _ = conn;
    n
}

#[instrument(skip_all, fields(kept = n))]
fn skip_all_with_fields(conn: Connection, n: u8) -> u8 {
    let _ = conn;
    n
}

#[instrument(skip())]
fn empty_skip(n: u8) -> u8 {
    n
}

#[test]
fn skip_and_skip_all_leave_parameters_out() {
    let log = capture(|| {
        assert_eq!(login("ada", String::from("pw"), Connection), 5);
        assert_eq!(skip_everything(Connection, 1), 1);
        assert_eq!(skip_all_with_fields(Connection, 2), 2);
        assert_eq!(empty_skip(3), 3);
    });
    assert_eq!(
        log.tree(),
        "login{user=ada}\nskip_everything\nskip_all_with_fields{kept=2}\nempty_skip{n=3}\n"
    );
    assert!(log.span("skip_everything").fields.is_empty());
}

const COMPUTED: &str = "computed";

#[instrument(fields(
    a = 1,
    a.b = "x",
    ?v,
    %d,
    dbg = ?v.len(),
    shown = %d,
    ?dbg_first = %d,
    { COMPUTED } = 7,
    e = logweave::field::Empty,
    later,
    type = "keyword",
    r#fn = 2,
))]
fn every_form(v: Vec<u8>, d: &str, n: u8) -> u8 {
    Span::current().record("e", 5u8);
    Span::current().record("later", "set");
    n
}

#[test]
fn custom_fields_of_every_form() {
    let log = capture(|| {
        assert_eq!(every_form(vec![9], "dd", 4), 4);
    });
    // `?v` and `%d` are one-identifier names, so they replace the parameters of those names;
    // `n` is still recorded, first, before every custom field. The sigil after `=` wins over
    // the one before the name.
    assert_eq!(
        log.tree(),
        "every_form{n=4 a=1 a.b=x v=?[9] d=%dd dbg=?1 shown=%dd dbg_first=%dd computed=7 \
         e=5 later=set type=keyword fn=2}\n"
    );
    let span = log.span("every_form");
    assert_eq!(
        span.records
            .iter()
            .map(ToString::to_string)
            .collect::<Vec<_>>(),
        ["e=5", "later=set"]
    );
}

#[instrument(fields(v = v.len()))]
fn replaced(v: Vec<u8>, n: u8) -> usize {
    v.len() + usize::from(n)
}

#[instrument(fields(n.n = 1))]
fn replaced_by_dotted(n: u8) -> u8 {
    n
}

#[instrument(fields(n.other = 1))]
fn kept_with_dotted(n: u8) -> u8 {
    n
}

#[instrument(fields({ "n" } = 1))]
fn kept_with_computed(n: u8) -> u8 {
    n
}

#[test]
fn a_custom_field_replaces_the_parameter_of_its_name() {
    let log = capture(|| {
        assert_eq!(replaced(vec![1, 2, 3], 1), 4);
        assert_eq!(replaced_by_dotted(2), 2);
        assert_eq!(kept_with_dotted(3), 3);
        assert_eq!(kept_with_computed(4), 4);
    });
    // `v` is a `Vec` (only recordable through `Debug`) and the replacement records its length
    // as a plain value: one field `v`, not two.
    assert_eq!(log.span("replaced").fields_text(), "n=1 v=3");
    assert_eq!(
        log.span("replaced").field("v").map(|v| v.recorded()),
        Some(Recorded::Value)
    );
    assert_eq!(log.span("replaced_by_dotted").fields_text(), "n.n=1");
    assert_eq!(log.span("kept_with_dotted").fields_text(), "n=3 n.other=1");
    assert_eq!(log.span("kept_with_computed").field_names(), ["n", "n"]);
}

struct Shown(u8);

impl fmt::Display for Shown {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "shown {}", self.0)
    }
}

#[instrument(skip(s), fields(%s, len = s.0))]
fn display_only(s: Shown) -> u8 {
    s.0
}

#[test]
fn a_display_only_parameter_can_be_skipped_and_recorded_with_percent() {
    let log = capture(|| {
        assert_eq!(display_only(Shown(3)), 3);
    });
    assert_eq!(log.tree(), "display_only{s=%shown 3 len=3}\n");
}

#[instrument]
fn leaf(n: u8) -> u8 {
    n + 1
}

#[instrument]
fn branch(n: u8) -> u8 {
    leaf(n) + leaf(n + 1)
}

#[test]
fn nested_calls_build_a_tree_and_every_span_closes() {
    let log = capture(|| {
        assert_eq!(branch(1), 5);
    });
    assert_eq!(log.tree(), "branch{n=1}\n  leaf{n=1}\n  leaf{n=2}\n");
    for span in log.spans() {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (1, 1, true),
            "{}",
            span.name
        );
    }
    assert_eq!(
        log.timeline(),
        [
            "new branch",
            "enter branch",
            "new leaf",
            "enter leaf",
            "exit leaf",
            "close leaf",
            "new leaf",
            "enter leaf",
            "exit leaf",
            "close leaf",
            "exit branch",
            "close branch",
        ]
    );
}

#[test]
fn without_a_collector_the_functions_still_run() {
    assert_eq!(branch(1), 5);
    assert_eq!(every_form(vec![], "", 2), 2);
    assert_eq!(login("a", String::new(), Connection), 1);
}
