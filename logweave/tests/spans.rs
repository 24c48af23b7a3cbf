//! Spans: parents, entering, follows-from links, late records, disabled
//! spans and the thread-local test collector.

use logweave::collector;
use logweave::span::Parent;
use logweave::testing::{capture, capture_value, TestCollector};
use logweave::{event, field, span, Id, Instrumented, Level, LevelFilter, Span};

#[test]
fn contextual_and_explicit_parents() {
    let log = capture(|| {
        let outer = span!(Level::INFO, "outer");
        let other = span!(Level::INFO, "other");
        let _entered = outer.enter();
        drop(span!(Level::INFO, "contextual"));
        drop(span!(parent: None, Level::INFO, "root"));
        drop(span!(parent: &other, Level::INFO, "by_ref"));
        drop(span!(target: "t", parent: other.id(), Level::INFO, "by_option"));
        drop(span!(parent: other.id().unwrap(), Level::INFO, "by_id"));
        drop(span!(parent: Span::current(), Level::INFO, "by_current"));
        drop(span!(parent: Span::none(), Level::INFO, "by_disabled"));
        event!(Level::INFO, "in outer");
        event!(parent: &other, Level::INFO, "in other");
        event!(target: "t", parent: None, Level::INFO, "orphan");
    });
    let outer = log.span("outer").id;
    let other = log.span("other").id;
    let parent = |name: &str| log.span(name).parent;
    assert_eq!(parent("outer"), Parent::Contextual(None));
    assert_eq!(parent("contextual"), Parent::Contextual(Some(outer)));
    assert_eq!(parent("root"), Parent::Explicit(None));
    assert_eq!(parent("by_ref"), Parent::Explicit(Some(other)));
    assert_eq!(parent("by_option"), Parent::Explicit(Some(other)));
    assert_eq!(parent("by_id"), Parent::Explicit(Some(other)));
    assert_eq!(parent("by_current"), Parent::Explicit(Some(outer)));
    assert_eq!(parent("by_disabled"), Parent::Explicit(None));
    let events: Vec<_> = log.events().iter().map(|e| e.parent).collect();
    assert_eq!(
        events,
        [
            Parent::Contextual(Some(outer)),
            Parent::Explicit(Some(other)),
            Parent::Explicit(None)
        ]
    );
    assert_eq!(
        log.tree(),
        "outer\n  contextual\n  by_current\n  INFO in outer\nother\n  by_ref\n  by_option\n  by_id\n  INFO in other\nroot\nby_disabled\nINFO orphan\n"
    );
}

#[test]
fn enter_exit_and_close_in_order() {
    let log = capture(|| {
        let a = span!(Level::INFO, "a");
        let copy = a.clone();
        {
            let _in_a = a.enter();
            assert_eq!(Span::current().id(), a.id());
            let b = span!(Level::INFO, "b");
            b.in_scope(|| assert_eq!(Span::current().id(), b.id()));
            assert_eq!(Span::current().id(), a.id());
        }
        assert!(Span::current().is_disabled());
        drop(a);
        event!(Level::INFO, "a still open");
        drop(copy);
    });
    assert_eq!(
        log.timeline(),
        [
            "new a",
            "enter a",
            "new b",
            "enter b",
            "exit b",
            "close b",
            "exit a",
            "event INFO a still open",
            "close a",
        ]
    );
    let a = log.span("a");
    assert_eq!((a.enters, a.exits, a.closed), (1, 1, true));
}

#[test]
fn follows_from_accepts_spans_ids_and_options() {
    let log = capture(|| {
        let c1 = span!(Level::INFO, "c1");
        let c2 = span!(Level::INFO, "c2");
        let c3 = span!(Level::INFO, "c3");
        let s = span!(Level::INFO, "s");
        s.follows_from(&c1)
            .follows_from(c2.id())
            .follows_from(c3.id().unwrap())
            .follows_from(None)
            .follows_from(Span::none())
            .follows_from(c1.clone());
        for cause in [&c2, &c3] {
            s.follows_from(cause);
        }
        for cause in [c1.clone(), c2.clone()] {
            s.follows_from(cause);
        }
        for cause in [c1.id(), None] {
            s.follows_from(cause);
        }
        Span::none().follows_from(&c1);
    });
    assert_eq!(
        log.causes(log.span("s")),
        ["c1", "c2", "c3", "c1", "c2", "c3", "c1", "c2", "c1"]
    );
    assert!(log
        .tree()
        .contains("s <- c1, c2, c3, c1, c2, c3, c1, c2, c1\n"));
}

#[test]
fn record_fills_declared_fields_only() {
    let log = capture(|| {
        let s = span!(
            Level::INFO,
            "s",
            answer = field::Empty,
            r#type = field::Empty,
            kept = 1
        );
        s.record("answer", 42).record("type", field::debug(&'k'));
        s.record("undeclared", 1);
        s.record("kept", "replaced");
        Span::none().record("answer", 1);
    });
    let s = log.span("s");
    assert_eq!(s.fields_text(), "answer=42 type=?'k' kept=replaced");
    assert_eq!(
        log.timeline(),
        [
            "new s",
            "record s answer=42",
            "record s type=?'k'",
            "record s kept=replaced",
            "close s",
        ]
    );
}

#[test]
fn disabled_without_collector_or_interest() {
    let without = span!(Level::ERROR, "nobody listens");
    assert!(without.is_disabled());
    assert_eq!(without.id(), None);
    let _entered = without.enter();
    assert!(Span::current().is_disabled());
    without.follows_from(&without).record("x", 1);

    let collector = TestCollector::with_max_level(Level::INFO);
    let log_handle = collector.clone();
    collector::with_default(collector, || {
        let debug = span!(Level::DEBUG, "too verbose", a = 1);
        let info = span!(Level::INFO, "wanted");
        assert!(debug.is_disabled());
        assert!(!info.is_disabled());
        let _entered = debug.enter();
        event!(Level::DEBUG, "dropped");
        event!(Level::WARN, "kept");
        assert!(Span::none().is_disabled());
    });
    assert_eq!(log_handle.log().tree(), "wanted\nWARN kept\n");

    let by_target = TestCollector::with_filter(|meta| meta.target() != "noisy");
    let log = by_target.clone();
    collector::with_default(by_target, || {
        assert!(span!(target: "noisy", Level::ERROR, "s").is_disabled());
        assert!(!span!(target: "quiet", Level::TRACE, "s").is_disabled());
    });
    assert_eq!(log.log().spans().len(), 1);
    assert_eq!(LevelFilter::from(Level::INFO), LevelFilter::INFO);
}

#[test]
fn collectors_nest_and_stay_on_their_thread() {
    let (inner, outer) = capture_value(|| {
        drop(span!(Level::INFO, "outer before"));
        let inner = capture(|| drop(span!(Level::INFO, "inner")));
        std::thread::spawn(|| drop(span!(Level::INFO, "other thread")))
            .join()
            .unwrap();
        drop(span!(Level::INFO, "outer after"));
        inner
    });
    assert_eq!(inner.tree(), "inner\n");
    assert_eq!(outer.tree(), "outer before\nouter after\n");
}

#[test]
fn a_span_keeps_its_collector() {
    let (span, log) = capture_value(|| span!(Level::INFO, "made inside", n = 1));
    assert!(!span.is_disabled());
    assert_eq!(log.tree(), "made inside{n=1}\n");
    // The span outlives the capture; entering it later goes to the collector
    // it was made with, which is no longer read here, and nothing breaks.
    span.in_scope(|| event!(Level::INFO, "no collector here"));
    assert_eq!(span.metadata().map(|m| m.name()), Some("made inside"));
}

#[test]
fn spans_and_instrumented_futures_can_cross_threads() {
    fn send_sync<T: Send + Sync>() {}
    fn send<T: Send>() {}
    send_sync::<Span>();
    send_sync::<Id>();
    send::<Instrumented<std::future::Ready<u8>>>();
}
