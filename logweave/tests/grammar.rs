//! The grammar of `span!` and `event!`: every form the macros accept, and
//! what each records.

use std::num::{NonZeroI64, NonZeroU8, Wrapping};

use logweave::field;
use logweave::testing::{capture, Log};
use logweave::{event, span, Level};

const NAME: &str = "konst";
const TARGET: &str = "konst::target";
const LEVEL: Level = Level::DEBUG;

struct Point {
    x: i32,
    y: i32,
}

trait Named {
    const NAME: &'static str;
    const TARGET: &'static str;
    const LEVEL: Level;
}

impl Named for Point {
    const NAME: &'static str = "point";
    const TARGET: &'static str = "point::target";
    const LEVEL: Level = Level::WARN;
}

/// A span whose metadata depends on a type parameter.
fn named<T: Named>() -> logweave::Span {
    span!(target: T::TARGET, T::LEVEL, T::NAME)
}

/// One line per span (`span TARGET LEVEL name{fields}`) and per event
/// (`event TARGET LEVEL message fields`), in the order they were made.
fn describe(log: &Log) -> String {
    let spans = log.spans().iter().map(|span| {
        let mut line = format!("span {} {} {}", span.target, span.level, span.name);
        if !span.fields.is_empty() {
            line.push_str(&format!("{{{}}}", span.fields_text()));
        }
        line
    });
    let events = log
        .events()
        .iter()
        .map(|event| format!("event {} {}", event.target, event.line()));
    spans.chain(events).collect::<Vec<_>>().join("\n")
}

#[test]
fn span_forms() {
    let cases: &[(&str, fn(), &str)] = &[
        (
            "level and name only",
            || drop(span!(Level::INFO, "s")),
            "span grammar INFO s",
        ),
        (
            "trailing comma after the name",
            || drop(span!(Level::INFO, "s",)),
            "span grammar INFO s",
        ),
        (
            "target, then fields with a trailing comma",
            || drop(span!(target: "app", Level::WARN, "s", a = 1,)),
            "span app WARN s{a=1}",
        ),
        (
            "the generated form with module_path!()",
            || {
                let a = 1u8;
                let b = vec![2u8, 3];
                drop(::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "f", a = a, b = ::logweave::field::debug(&b),));
            },
            "span grammar INFO f{a=1 b=?[2, 3]}",
        ),
        (
            "name, target and level given by constants",
            || drop(span!(target: TARGET, LEVEL, NAME, a = 1)),
            "span konst::target DEBUG konst{a=1}",
        ),
        (
            "name, target and level of a generic parameter's constants",
            || drop(named::<Point>()),
            "span point::target WARN point",
        ),
        (
            "plain values of the primitive types",
            || {
                drop(span!(
                    Level::INFO,
                    "s",
                    a = 1,
                    b = true,
                    c = "text",
                    d = 1.5,
                    e = String::from("owned"),
                    f = u128::MAX,
                    g = -1isize,
                ))
            },
            "span grammar INFO s{a=1 b=true c=text d=1.5 e=owned f=340282366920938463463374607431768211455 g=-1}",
        ),
        (
            "NonZero, Wrapping and references are plain values",
            || {
                let mut six = 6u16;
                drop(span!(
                    Level::INFO,
                    "s",
                    a = NonZeroU8::new(3).unwrap(),
                    b = Wrapping(4i64),
                    c = &&5u16,
                    d = &mut six,
                    e = NonZeroI64::new(-7).unwrap(),
                    f = Wrapping(Wrapping(8u8)),
                ))
            },
            "span grammar INFO s{a=3 b=4 c=5 d=6 e=-7 f=8}",
        ),
        (
            "debug and display sigils and wrappers",
            || {
                drop(span!(
                    Level::INFO,
                    "s",
                    a = ?vec![1],
                    b = %"shown",
                    c = ::logweave::field::debug(&Some(1)),
                    d = field::display(&'c'),
                    e = ?"quoted",
                ))
            },
            "span grammar INFO s{a=?[1] b=%shown c=?Some(1) d=%c e=?\"quoted\"}",
        ),
        (
            "shorthands record the variable of that name",
            || {
                let a = 5u8;
                let b = vec!['x'];
                let c = 'z';
                let p = Point { x: 1, y: 2 };
                drop(span!(Level::INFO, "s", a, ?b, %c, p.x, ?p.y,))
            },
            "span grammar INFO s{a=5 b=?['x'] c=%z p.x=1 p.y=?2}",
        ),
        (
            "dotted names and keyword segments",
            || drop(span!(Level::INFO, "s", a.b.c = 1, type = 2, self.x = 3, fn.loop = ?4)),
            "span grammar INFO s{a.b.c=1 type=2 self.x=3 fn.loop=?4}",
        ),
        (
            "raw identifiers lose their r#",
            || drop(span!(Level::INFO, "s", r#fn = 1, a.r#type = %2)),
            "span grammar INFO s{fn=1 a.type=%2}",
        ),
        (
            // Every field `name = value`: the list read in one step, its names in one text.
            "dotted, keyword and raw names, all plain",
            || drop(span!(Level::INFO, "s", a.b.c = 1, type = 2, self.x = 3, r#fn = 4, a.r#type = 5, z = 6,)),
            "span grammar INFO s{a.b.c=1 type=2 self.x=3 fn=4 a.type=5 z=6}",
        ),
        (
            "computed names",
            || {
                let owned = String::from("dynamic");
                drop(span!(Level::INFO, "s", { NAME } = 1, { "lit" } = ?2, { owned } = %3, { NAME } = ::logweave::field::Empty))
            },
            "span grammar INFO s{konst=1 lit=?2 dynamic=%3 konst=<empty>}",
        ),
        (
            "empty fields",
            || drop(span!(Level::INFO, "s", a = ::logweave::field::Empty, b.c = field::Empty,)),
            "span grammar INFO s{a=<empty> b.c=<empty>}",
        ),
        (
            "a value that is a whole expression",
            || drop(span!(Level::INFO, "s", n = [1, 2, 3].iter().sum::<i32>() * 2, m = ?if true { 'y' } else { 'n' })),
            "span grammar INFO s{n=12 m=?'y'}",
        ),
    ];
    for (label, make, expected) in cases {
        let log = capture(*make);
        assert_eq!(describe(&log), *expected, "case: {label}");
    }
}

#[test]
fn event_forms() {
    let cases: &[(&str, fn(), &str)] = &[
        ("level only", || event!(Level::INFO), "event grammar INFO"),
        (
            "the error event of the generated code",
            || {
                let e = String::from("boom");
                ::logweave::event!(target: module_path!(), ::logweave::Level::ERROR, error = %e)
            },
            "event grammar ERROR error=%boom",
        ),
        (
            "the return event of the generated code",
            || {
                let x = Some(5);
                ::logweave::event!(target: "app", ::logweave::Level::WARN, return = ?x)
            },
            "event app WARN return=?Some(5)",
        ),
        (
            "display return and debug error",
            || {
                let (x, e) = (7, "bad");
                event!(Level::INFO, return = %x);
                event!(Level::ERROR, error = ?e);
            },
            "event grammar INFO return=%7\nevent grammar ERROR error=?\"bad\"",
        ),
        (
            "all debug or all display, dotted and raw names",
            || {
                let (x, e) = (7, "bad");
                event!(Level::INFO, a.b = ?x, r#type = ?e, c = ?1);
                event!(Level::WARN, a.r#fn = %x, loop = %e);
                event!(Level::DEBUG, a.b = 1, r#type = e);
            },
            "event grammar INFO a.b=?7 type=?\"bad\" c=?1\nevent grammar WARN a.fn=%7 loop=%bad\nevent grammar DEBUG a.b=1 type=bad",
        ),
        (
            "a message with arguments",
            || event!(Level::WARN, "retry in {}s", 5),
            "event grammar WARN retry in 5s",
        ),
        (
            "fields then a message with named and inline arguments",
            || {
                let n = 3;
                event!(target: TARGET, LEVEL, a = 1, b.c = ?'d', "n={n} m={m}", m = 4)
            },
            "event konst::target DEBUG n=3 m=4 a=1 b.c=?'d'",
        ),
        (
            "a message with a trailing comma",
            || event!(Level::TRACE, "done",),
            "event grammar TRACE done",
        ),
        (
            "fields with a trailing comma and shorthands",
            || {
                let count = 2usize;
                let name = "n";
                event!(Level::INFO, count, %name,)
            },
            "event grammar INFO count=2 name=%n",
        ),
    ];
    for (label, make, expected) in cases {
        let log = capture(*make);
        assert_eq!(describe(&log), *expected, "case: {label}");
    }
}

#[test]
fn fields_keep_how_they_were_recorded() {
    use logweave::field::Recorded;

    let log = capture(|| {
        let b = vec![1];
        drop(
            span!(Level::INFO, "s", a = 1, b = field::debug(&b), c = %2, d = ?3, e = field::Empty),
        );
    });
    let span = log.span("s");
    let how: Vec<_> = span.fields.iter().map(|f| f.value().recorded()).collect();
    assert_eq!(
        how,
        [
            Recorded::Value,
            Recorded::Debug,
            Recorded::Display,
            Recorded::Debug,
            Recorded::Empty
        ]
    );
    assert_eq!(span.value("b"), Some("[1]"));
    assert_eq!(span.field_names(), ["a", "b", "c", "d", "e"]);
}

#[test]
fn values_are_borrowed_and_evaluated_once() {
    let calls = std::cell::Cell::new(0);
    let next = || {
        calls.set(calls.get() + 1);
        calls.get()
    };
    let owned = String::from("still mine");
    let log = capture(|| {
        drop(span!(Level::INFO, "s", a = next(), b = ?next(), o = owned, p = %owned));
        event!(Level::INFO, c = next(), o = owned);
    });
    assert_eq!(calls.get(), 3);
    assert_eq!(owned, "still mine");
    assert_eq!(
        log.span("s").fields_text(),
        "a=1 b=?2 o=still mine p=%still mine"
    );
    assert_eq!(log.events()[0].fields_text(), "c=3 o=still mine");
}

#[test]
fn nothing_is_evaluated_without_a_collector() {
    let calls = std::cell::Cell::new(0);
    let count = || {
        calls.set(calls.get() + 1);
        1
    };
    let span = span!(Level::ERROR, "s", a = count());
    event!(Level::ERROR, a = count(), "{}", count());
    assert!(span.is_disabled());
    assert_eq!(calls.get(), 0);
}
