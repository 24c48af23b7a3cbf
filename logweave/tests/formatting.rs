//! While a thread formats a recorded value, the code being formatted creates no span and no
//! event on that thread: whichever way the value is recorded, the mark ends with the
//! formatting (when it panics too), a nested formatting keeps it, and other threads do not see it.

use std::cell::Cell;
use std::fmt;
use std::panic;

use logweave::testing::capture;
use logweave::{event, field, span, Level, Span};

/// A value whose formatting opens a span and sends an event, as a `Debug` that calls
/// instrumented code does; counts how often it is formatted.
struct Probe<'a>(&'a Cell<u32>);

impl Probe<'_> {
    fn show(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.set(self.0.get() + 1);
        let inner = span!(Level::INFO, "inner", n = self.0.get());
        inner.in_scope(|| event!(Level::WARN, "from the formatting"));
        f.write_str("probe")
    }
}

impl fmt::Debug for Probe<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.show(f)
    }
}

impl fmt::Display for Probe<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.show(f)
    }
}

#[test]
fn code_being_formatted_creates_no_span_or_event() {
    // (how the probe is recorded, the tree recorded, how often the probe was formatted)
    type Record = fn(&Probe<'_>);
    let cases: &[(&str, Record, &str, u32)] = &[
        (
            "span field, Debug",
            |p| drop(span!(Level::INFO, "outer", p = ?p)),
            "outer{p=?probe}\n",
            1,
        ),
        (
            "span field, Display",
            |p| drop(span!(Level::INFO, "outer", %p)),
            "outer{p=%probe}\n",
            1,
        ),
        (
            "span field, field::display as a value",
            |p| drop(span!(Level::INFO, "outer", p = field::display(p))),
            "outer{p=%probe}\n",
            1,
        ),
        (
            "event field",
            |p| event!(Level::INFO, p = ?p),
            "INFO p=?probe\n",
            1,
        ),
        (
            "event message",
            |p| event!(Level::INFO, "{p:?} and {p}"),
            "INFO probe and probe\n",
            2,
        ),
        (
            "recorded later",
            |p| {
                let outer = span!(Level::INFO, "outer", p = field::Empty);
                outer.record("p", field::debug(p));
            },
            "outer{p=?probe}\n",
            1,
        ),
    ];
    for &(how, record, tree, formatted) in cases {
        let count = Cell::new(0);
        let log = capture(|| record(&Probe(&count)));
        assert_eq!(log.tree(), tree, "{how}");
        assert_eq!(count.get(), formatted, "{how}");
    }
}

/// Panics when formatted.
struct Panics;

impl fmt::Debug for Panics {
    fn fmt(&self, _: &mut fmt::Formatter<'_>) -> fmt::Result {
        panic!("formatting failed")
    }
}

/// Formats a probe of its own first, then opens a span: the end of the nested formatting
/// must not end the outer one.
struct Nested<'a>(Probe<'a>);

impl fmt::Debug for Nested<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let inner = field::Value::to_field_value(&field::debug(&self.0));
        drop(span!(Level::INFO, "after the nested formatting"));
        write!(f, "nested {}", inner.text())
    }
}

#[test]
fn the_mark_lasts_as_long_as_the_formatting() {
    let count = Cell::new(0);
    let log = capture(|| {
        let outer = span!(Level::INFO, "outer", n = ?Nested(Probe(&count)));
        let _entered = outer.enter();
        let failed = panic::catch_unwind(|| drop(span!(Level::INFO, "failed", p = ?Panics)));
        assert!(failed.is_err());
        span!(Level::INFO, "after a panic", p = ?Probe(&count)).in_scope(|| {
            event!(Level::INFO, "after the formatting");
        });
    });
    assert_eq!(
        log.tree(),
        "outer{n=?nested probe}\n  after a panic{p=?probe}\n    INFO after the formatting\n"
    );
    assert_eq!(count.get(), 2);
    assert!(Span::current().is_disabled());
}

/// Captures a span on another thread while this one formats it.
struct OnAnotherThread;

impl fmt::Debug for OnAnotherThread {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let tree = std::thread::scope(|s| {
            s.spawn(|| capture(|| drop(span!(Level::INFO, "elsewhere"))).tree())
                .join()
                .unwrap()
        });
        f.write_str(tree.trim_end())
    }
}

#[test]
fn other_threads_keep_their_spans() {
    let log = capture(|| drop(span!(Level::INFO, "here", v = ?OnAnotherThread)));
    assert_eq!(log.tree(), "here{v=?elsewhere}\n");
}
