//! A collector for tests: it keeps everything it is told, and [`Log`]
//! answers questions about it.
//!
//! [`capture`] runs a closure with a fresh [`TestCollector`] as the current
//! thread's collector and returns what it saw. Tests running in parallel on
//! other threads do not see each other's spans.
//!
//! ```
//! use logweave::{event, span, Level};
//!
//! let log = logweave::testing::capture(|| {
//!     let outer = span!(Level::INFO, "outer", n = 1);
//!     let _entered = outer.enter();
//!     event!(Level::WARN, "careful");
//!     span!(Level::DEBUG, "inner", name = ?"x").in_scope(|| {});
//! });
//! assert_eq!(log.tree(), "outer{n=1}\n  WARN careful\n  inner{name=?\"x\"}\n");
//! assert_eq!(log.span("inner").parent_name(&log), Some("outer"));
//! ```

mod log;

use std::sync::{Arc, Mutex, MutexGuard};

use crate::collector::{self, Attributes, Collector, Event};
use crate::field::Field;
use crate::span::Id;
use crate::{LevelFilter, Metadata};

pub use log::{Entry, EventRecord, Log, SpanRecord};

/// Runs `f` with a fresh [`TestCollector`] as this thread's collector and
/// returns everything it recorded.
pub fn capture(f: impl FnOnce()) -> Log {
    capture_value(f).1
}

/// Runs `future` to completion on this thread, polling it with a waker that
/// does nothing (a future that waits on something else would spin). For tests
/// of instrumented `async` functions, which need no executor.
///
/// ```
/// assert_eq!(logweave::testing::block_on(async { 1 + 2 }), 3);
/// ```
pub fn block_on<F: std::future::Future>(future: F) -> F::Output {
    let mut future = future;
    // SAFETY: the future is shadowed by its pinned reference at once, so it is never moved
    // again; it is dropped in place at the end of this function.
    let mut future = unsafe { std::pin::Pin::new_unchecked(&mut future) };
    let waker = noop_waker();
    let mut cx = std::task::Context::from_waker(&waker);
    loop {
        if let std::task::Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

/// A waker that does nothing when woken, made without allocating.
fn noop_waker() -> std::task::Waker {
    use std::task::{RawWaker, RawWakerVTable, Waker};
    const VTABLE: RawWakerVTable = RawWakerVTable::new(|_| RAW, |_| {}, |_| {}, |_| {});
    const RAW: RawWaker = RawWaker::new(std::ptr::null(), &VTABLE);
    // SAFETY: every function of the table ignores the data pointer, so a null one is valid,
    // and cloning gives the same waker again.
    unsafe { Waker::from_raw(RAW) }
}

/// Like [`capture`], and also returns what `f` returned.
pub fn capture_value<R>(f: impl FnOnce() -> R) -> (R, Log) {
    let collector = TestCollector::new();
    let value = collector::with_default(collector.clone(), f);
    (value, collector.log())
}

type Filter = dyn Fn(&Metadata) -> bool + Send + Sync;

/// A collector that records everything in memory. Clones share the record.
#[derive(Clone)]
pub struct TestCollector {
    log: Arc<Mutex<Log>>,
    filter: Option<Arc<Filter>>,
}

impl Default for TestCollector {
    fn default() -> Self {
        TestCollector::new()
    }
}

impl std::fmt::Debug for TestCollector {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.debug_struct("TestCollector")
            .field("filtered", &self.filter.is_some())
            .finish_non_exhaustive()
    }
}

impl TestCollector {
    /// A collector interested in everything.
    pub fn new() -> TestCollector {
        TestCollector {
            log: Arc::new(Mutex::new(Log::default())),
            filter: None,
        }
    }

    /// Only interested in spans and events for which `filter` answers `true`.
    pub fn with_filter(
        filter: impl Fn(&Metadata) -> bool + Send + Sync + 'static,
    ) -> TestCollector {
        TestCollector {
            log: Arc::new(Mutex::new(Log::default())),
            filter: Some(Arc::new(filter)),
        }
    }

    /// Only interested in levels that pass `max`.
    pub fn with_max_level(max: impl Into<LevelFilter>) -> TestCollector {
        let max = max.into();
        TestCollector::with_filter(move |metadata| metadata.level() <= max)
    }

    /// A copy of everything recorded so far.
    pub fn log(&self) -> Log {
        self.lock().clone()
    }

    fn lock(&self) -> MutexGuard<'_, Log> {
        // A test that panicked while holding the lock leaves a usable record.
        self.log
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }
}

impl Collector for TestCollector {
    fn enabled(&self, metadata: &Metadata) -> bool {
        self.filter.as_ref().map_or(true, |filter| filter(metadata))
    }

    fn new_span(&self, span: &Attributes<'_>) {
        self.lock().new_span(span);
    }

    fn record(&self, span: Id, field: &Field) {
        self.lock().record(span, field);
    }

    fn follows_from(&self, span: Id, cause: Id) {
        self.lock().follows_from(span, cause);
    }

    fn event(&self, event: &Event<'_>) {
        self.lock().event(event);
    }

    fn enter(&self, span: Id) {
        self.lock().enter(span);
    }

    fn exit(&self, span: Id) {
        self.lock().exit(span);
    }

    fn close(&self, span: Id) {
        self.lock().close(span);
    }
}
