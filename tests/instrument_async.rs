//! `async fn`: the future carries the span and enters it on every poll. The futures run on a
//! minimal executor written here (std only, `Waker::noop`).

use std::future::Future;
use std::pin::pin;
use std::task::{Context, Poll, Waker};

use logweave::testing::capture;
use logweave::{event, Id, Level, Span};
use logweave_attributes::instrument;

/// Polls `future` to completion on this thread; answers its value and the number of polls.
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

/// Pending once, then ready: whoever awaits it is polled twice.
async fn yield_once() {
    let mut pending = true;
    std::future::poll_fn(move |_| {
        if std::mem::take(&mut pending) {
            Poll::Pending
        } else {
            Poll::Ready(())
        }
    })
    .await
}

#[instrument]
async fn fetch(id: u32, label: &str) -> u32 {
    event!(Level::INFO, "before");
    yield_once().await;
    event!(Level::INFO, "after {label}");
    id * 2
}

#[test]
fn the_span_is_entered_on_every_poll_and_not_when_the_future_is_made() {
    let log = capture(|| {
        let future = fetch(21, "x");
        event!(Level::INFO, "made");
        assert_eq!(block_on(future), (42, 2));
        assert!(Span::current().is_disabled());
    });
    assert_eq!(
        log.timeline(),
        [
            "event INFO made",
            "new fetch",
            "enter fetch",
            "event INFO before",
            "exit fetch",
            "enter fetch",
            "event INFO after x",
            "exit fetch",
            "close fetch",
        ]
    );
    assert_eq!(
        log.tree(),
        "INFO made\nfetch{id=21 label=x}\n  INFO before\n  INFO after x\n"
    );
}

#[instrument(err, ret)]
async fn async_both(s: &str) -> Result<u32, String> {
    yield_once().await;
    let n: u32 = s.parse().map_err(|_| format!("bad number {s:?}"))?;
    if n == 0 {
        return Err(String::from("zero"));
    }
    Ok(n + 1)
}

#[instrument(err(Debug, level = "warn"))]
async fn async_err(fail: bool) -> Result<(), String> {
    yield_once().await;
    if fail {
        Err(String::from("failed"))
    } else {
        Ok(())
    }
}

#[instrument(level = "debug", ret(Display))]
async fn async_ret(name: String) -> String {
    yield_once().await;
    format!("hi {name}")
}

#[test]
fn events_of_async_functions_happen_inside_the_span() {
    let log = capture(|| {
        block_on(async {
            assert_eq!(async_both("1").await, Ok(2));
            assert!(async_both("x").await.is_err());
            assert_eq!(async_both("0").await, Err(String::from("zero")));
            assert_eq!(async_err(false).await, Ok(()));
            assert!(async_err(true).await.is_err());
            assert_eq!(async_ret(String::from("ada")).await, "hi ada");
        });
    });
    assert_eq!(
        log.tree(),
        "async_both{s=1}\n  INFO return=?2\n\
         async_both{s=x}\n  ERROR error=%bad number \"x\"\n\
         async_both{s=0}\n  ERROR error=%zero\n\
         async_err{fail=false}\n\
         async_err{fail=true}\n  WARN error=?\"failed\"\n\
         async_ret{name=ada}\n  DEBUG return=%hi ada\n"
    );
    for span in log.spans() {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (2, 2, true),
            "{}",
            span.name
        );
    }
}

#[derive(Debug)]
struct Store {
    items: Vec<u8>,
}

impl Store {
    #[instrument(fields(len = self.items.len()))]
    async fn get(&self, at: usize) -> Option<u8> {
        yield_once().await;
        self.items.get(at).copied()
    }

    #[instrument(skip(self), ret)]
    async fn push(&mut self, item: u8) -> usize {
        yield_once().await;
        self.items.push(item);
        self.items.len()
    }
}

#[test]
fn async_methods() {
    let log = capture(|| {
        let mut store = Store { items: vec![1] };
        assert_eq!(block_on(store.get(0)).0, Some(1));
        assert_eq!(block_on(store.push(2)).0, 2);
    });
    assert_eq!(
        log.tree(),
        "get{self=?Store { items: [1] } at=0 len=1}\npush{item=2}\n  INFO return=?2\n"
    );
}

#[instrument]
async fn child(n: u8) -> u8 {
    yield_once().await;
    n + 1
}

#[instrument]
async fn parent(n: u8) -> u8 {
    let a = child(n).await;
    yield_once().await;
    a + child(n + 10).await
}

#[test]
fn nested_async_calls_build_a_tree() {
    let log = capture(|| {
        let (value, polls) = block_on(parent(1));
        assert_eq!((value, polls), (14, 4));
    });
    assert_eq!(log.tree(), "parent{n=1}\n  child{n=1}\n  child{n=11}\n");
    assert_eq!(log.span("parent").enters, 4);
}

#[instrument(follows_from = causes, skip(causes))]
async fn caused(causes: Vec<Option<Id>>) {
    yield_once().await;
}

#[instrument(level = "trace", follows_from = causes, skip(causes))]
async fn caused_but_filtered(causes: Vec<Option<Id>>) -> u8 {
    yield_once().await;
    event!(Level::ERROR, "ran");
    7
}

#[test]
fn follows_from_in_async_functions_and_disabled_spans() {
    let log = capture(|| {
        let a = logweave::span!(Level::INFO, "a");
        block_on(caused(vec![a.id(), None]));
    });
    assert_eq!(log.causes(log.span("caused")), ["a"]);

    // A span that the collector does not want is disabled: the future runs without it.
    let collector = logweave::testing::TestCollector::with_max_level(Level::DEBUG);
    let (value, _) = logweave::collector::with_default(collector.clone(), || {
        let cause = logweave::span!(Level::INFO, "cause");
        block_on(caused_but_filtered(vec![cause.id()]))
    });
    assert_eq!(value, 7);
    let log = collector.log();
    assert_eq!(log.tree(), "cause\nERROR ran\n");
    assert!(log.span("cause").follows_from.is_empty());
}

fn assert_send<T: Send>(value: T) -> T {
    value
}

#[test]
fn instrumented_futures_are_send_when_the_body_is() {
    let log = capture(|| {
        let future = assert_send(fetch(1, "send"));
        assert_eq!(block_on(future).0, 2);
        let future = assert_send(async_both("4"));
        assert_eq!(block_on(future).0, Ok(5));
    });
    assert_eq!(log.spans().len(), 2);
}

#[test]
fn without_a_collector_the_futures_still_run() {
    assert_eq!(block_on(fetch(2, "none")), (4, 2));
    assert_eq!(block_on(async_both("0")).0, Err(String::from("zero")));
    assert_eq!(block_on(parent(0)).0, 12);
}
