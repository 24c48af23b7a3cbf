//! `#[instrument]` on the methods of `#[async_trait]` impls. The impl's attribute expands first
//! and turns every `async fn` into a plain `fn` returning a boxed future; `#[instrument]` then
//! sees that function and must put the span on the future it returns, so that the span is
//! entered on every poll while the body runs (across awaits), and not while the future is
//! built.

use std::collections::BTreeMap;
use std::fmt::Debug;
use std::task::Poll;

use async_trait::async_trait;
use logweave::testing::{block_on, capture};
use logweave::{event, Level};
use logweave_attributes::instrument;


/// Pending once, then ready.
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

#[async_trait]
trait Repo {
    async fn get(&self, key: u32) -> Option<String>;
    async fn put(&mut self, key: u32, value: String) -> usize;
    async fn into_len(self: Box<Self>) -> usize;
    async fn describe<T: Debug + Send + Sync>(&self, item: T) -> String;
    async fn count(&self, n: u8) -> u8;
    async fn with_field(&self) -> u32;
    async fn fallible(&self, key: u32) -> Result<String, String>;

    #[instrument(skip(self))]
    async fn provided(&self, n: u8) -> u8 {
        yield_once().await;
        event!(Level::INFO, "provided");
        n + 1
    }
}

#[derive(Debug)]
struct Memory {
    entries: BTreeMap<u32, String>,
    x: u32,
}

#[async_trait]
impl Repo for Memory {
    #[instrument]
    async fn get(&self, key: u32) -> Option<String> {
        event!(Level::INFO, "before");
        yield_once().await;
        event!(Level::INFO, "after");
        self.entries.get(&key).cloned()
    }

    #[instrument(skip(self, value), ret)]
    async fn put(&mut self, key: u32, value: String) -> usize {
        yield_once().await;
        self.entries.insert(key, value);
        self.entries.len()
    }

    #[instrument]
    async fn into_len(self: Box<Self>) -> usize {
        yield_once().await;
        event!(Level::INFO, "consumed");
        self.entries.len()
    }

    #[instrument(skip(self), ret(Display))]
    async fn describe<T: Debug + Send + Sync>(&self, item: T) -> String {
        yield_once().await;
        format!("{item:?} of {}", self.x)
    }

    #[instrument(skip(self))]
    async fn count(&self, n: u8) -> u8 {
        yield_once().await;
        event!(Level::INFO, "counted");
        n
    }

    #[instrument(skip(self), fields(x = self.x, entries = self.entries.len()))]
    async fn with_field(&self) -> u32 {
        yield_once().await;
        self.x
    }

    #[instrument(skip(self), err, ret)]
    async fn fallible(&self, key: u32) -> Result<String, String> {
        yield_once().await;
        match self.entries.get(&key) {
            Some(value) => Ok(value.clone()),
            None => Err(format!("no entry {key}")),
        }
    }
}

fn memory() -> Memory {
    Memory {
        entries: BTreeMap::from([(1, String::from("one"))]),
        x: 7,
    }
}

#[test]
fn the_span_is_entered_on_every_poll_and_not_while_the_future_is_built() {
    let repo = memory();
    let log = capture(|| {
        let future = repo.get(1);
        event!(Level::INFO, "built");
        assert_eq!(block_on(future), Some(String::from("one")));
    });
    assert_eq!(
        log.timeline(),
        [
            "event INFO built",
            "new get",
            "enter get",
            "event INFO before",
            "exit get",
            "enter get",
            "event INFO after",
            "exit get",
            "close get",
        ]
    );
    assert_eq!(
        log.tree(),
        "INFO built\n\
         get{self=?Memory { entries: {1: \"one\"}, x: 7 } key=1}\n  INFO before\n  INFO after\n"
    );
}

#[test]
fn receivers_generics_skips_fields_and_events() {
    let log = capture(|| {
        let mut repo = memory();
        assert_eq!(block_on(repo.put(2, String::from("two"))), 2);
        assert_eq!(block_on(repo.describe(vec!['a'])), "['a'] of 7");
        assert_eq!(block_on(repo.count(3)), 3);
        assert_eq!(block_on(repo.with_field()), 7);
        assert_eq!(block_on(repo.fallible(1)), Ok(String::from("one")));
        assert!(block_on(repo.fallible(9)).is_err());
        assert_eq!(block_on(repo.provided(4)), 5);
        assert_eq!(block_on(Box::new(repo).into_len()), 2);
    });
    assert_eq!(
        log.tree(),
        "put{key=2}\n  INFO return=?2\n\
         describe{item=?['a']}\n  INFO return=%['a'] of 7\n\
         count{n=3}\n  INFO counted\n\
         with_field{x=7 entries=2}\n\
         fallible{key=1}\n  INFO return=?\"one\"\n\
         fallible{key=9}\n  ERROR error=%no entry 9\n\
         provided{n=4}\n  INFO provided\n\
         into_len{self=?Memory { entries: {1: \"one\", 2: \"two\"}, x: 7 }}\n  INFO consumed\n"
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

#[test]
fn the_futures_stay_send() {
    fn assert_send<T: Send>(value: T) -> T {
        value
    }
    let repo = memory();
    let log = capture(|| {
        assert_eq!(block_on(assert_send(repo.count(1))), 1);
    });
    assert_eq!(log.spans().len(), 1);
}

#[test]
fn without_a_collector_the_futures_still_run() {
    let repo = memory();
    assert_eq!(block_on(repo.get(1)), Some(String::from("one")));
    assert!(block_on(repo.fallible(2)).is_err());
}
