//! `Instrument`: the span is entered for every poll, on a minimal executor
//! written here.

use std::future::Future;
use std::pin::pin;
use std::task::{Context, Poll, Waker};

use logweave::testing::capture;
use logweave::{event, span, Instrument, Level, Span};

/// Polls `future` to completion on this thread, counting the polls.
fn block_on<F: Future>(future: F) -> (F::Output, usize) {
    let mut future = pin!(future);
    let mut cx = Context::from_waker(Waker::noop());
    let mut polls = 0;
    loop {
        polls += 1;
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return (value, polls);
        }
    }
}

/// Pending `n` times, then ready.
struct YieldTimes(usize);

impl Future for YieldTimes {
    type Output = ();

    fn poll(mut self: std::pin::Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<()> {
        if self.0 == 0 {
            Poll::Ready(())
        } else {
            self.0 -= 1;
            Poll::Pending
        }
    }
}

#[test]
fn the_span_is_entered_for_every_poll() {
    let log = capture(|| {
        let span = span!(Level::INFO, "task", n = 2);
        let future = async {
            event!(Level::INFO, "first poll");
            YieldTimes(2).await;
            assert_eq!(Span::current().metadata().map(|m| m.name()), Some("task"));
            event!(Level::INFO, "last poll");
            7
        };
        let (value, polls) = block_on(future.instrument(span));
        assert_eq!((value, polls), (7, 3));
        assert!(Span::current().is_disabled());
    });
    assert_eq!(
        log.timeline(),
        [
            "new task",
            "enter task",
            "event INFO first poll",
            "exit task",
            "enter task",
            "exit task",
            "enter task",
            "event INFO last poll",
            "exit task",
            "close task",
        ]
    );
    assert_eq!(
        log.tree(),
        "task{n=2}\n  INFO first poll\n  INFO last poll\n"
    );
}

#[test]
fn nested_futures_build_a_tree() {
    async fn child(i: u32) -> u32 {
        YieldTimes(1).await;
        event!(Level::DEBUG, i, "child done");
        i * 10
    }
    let log = capture(|| {
        let parent = span!(Level::INFO, "parent");
        let future = async {
            // Spans made while the parent is entered are its children.
            let a = child(1).instrument(span!(Level::INFO, "child", i = 1));
            let b = child(2).instrument(span!(Level::INFO, "child", i = 2));
            a.await + b.await
        };
        assert_eq!(block_on(future.instrument(parent)).0, 30);
    });
    assert_eq!(
        log.tree(),
        "parent\n  child{i=1}\n    DEBUG child done i=1\n  child{i=2}\n    DEBUG child done i=2\n"
    );
}

#[test]
fn a_future_that_borrows_across_awaits_is_pinned_in_place() {
    // The async block keeps a reference into its own state across an await,
    // so it is `!Unpin`: polling it through `Instrumented` relies on the pin
    // projection.
    let log = capture(|| {
        let future = async {
            let numbers = [1, 2, 3];
            let first = &numbers[0];
            YieldTimes(3).await;
            *first + numbers[2]
        };
        let instrumented = ::logweave::Instrument::instrument(future, span!(Level::INFO, "pinned"));
        assert_eq!(block_on(instrumented), (4, 4));
    });
    assert_eq!(log.span("pinned").enters, 4);
    assert_eq!(log.span("pinned").exits, 4);
}

#[test]
fn in_current_span_and_accessors() {
    let log = capture(|| {
        let outer = span!(Level::INFO, "outer");
        let future = outer.in_scope(|| std::future::ready(5).in_current_span());
        assert_eq!(future.span().id(), outer.id());
        assert_eq!(block_on(future.clone()).0, 5);
        assert_eq!(future.into_inner().into_inner(), 5);
    });
    assert_eq!(log.span("outer").enters, 2);
}
