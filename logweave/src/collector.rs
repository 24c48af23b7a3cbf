//! Collectors: where spans and events go.
//!
//! A [`Collector`] is told about every span and event that it says it is
//! interested in. The collector in force on a thread is the innermost one set
//! with [`set_default`] or [`with_default`] on that thread, else the one set
//! for the whole process with [`set_global_default`], else none: without a
//! collector every span is disabled and every event is dropped.
//!
//! This crate brings two collectors: the test collector of
//! [`testing`](crate::testing) and the [`ConsolePrinter`](crate::console::ConsolePrinter).

use std::cell::RefCell;
use std::fmt;
use std::marker::PhantomData;
use std::sync::Arc;

use crate::field::Field;
use crate::id::{Id, Parent};
use crate::interest;
use crate::set_once::SetOnce;
use crate::Metadata;

/// Receives spans and events.
///
/// Every method is called on the thread where the thing happened; a
/// collector must not create spans or events, nor install collectors, from
/// inside these methods.
pub trait Collector: Send + Sync + 'static {
    /// Whether the collector wants the span or event described by `metadata`.
    /// A span it does not want is disabled; an event it does not want is dropped.
    fn enabled(&self, metadata: &Metadata) -> bool {
        let _ = metadata;
        true
    }

    /// A new span was created.
    fn new_span(&self, span: &Attributes<'_>);

    /// A declared field of `span` got a value with [`Span::record`](crate::Span::record).
    fn record(&self, span: Id, field: &Field);

    /// `span` was linked to the span `cause` that led to it.
    fn follows_from(&self, span: Id, cause: Id);

    /// An event happened.
    fn event(&self, event: &Event<'_>);

    /// `span` was entered on the current thread.
    fn enter(&self, span: Id);

    /// `span` was exited on the current thread.
    fn exit(&self, span: Id);

    /// The last handle of `span` was dropped.
    fn close(&self, span: Id) {
        let _ = span;
    }
}

/// A new span as a collector sees it.
#[derive(Debug)]
pub struct Attributes<'a> {
    /// The span's id, unique in the process.
    pub id: Id,
    /// Name, target, level and source position.
    pub metadata: &'a Metadata,
    /// The parent, given explicitly or taken from the context.
    pub parent: Parent,
    /// The fields, in the order written, `Empty` ones included.
    pub fields: &'a [Field],
}

/// An event as a collector sees it.
#[derive(Debug)]
pub struct Event<'a> {
    /// Target, level and source position (the name is `"event"`).
    pub metadata: &'a Metadata,
    /// The span the event belongs to, given explicitly or the current one.
    pub parent: Parent,
    /// The fields, in the order written.
    pub fields: &'a [Field],
    /// The formatted message, when the event has one.
    pub message: Option<&'a str>,
}

/// A shared handle on a collector.
#[derive(Clone)]
pub struct Dispatch(Arc<dyn Collector>);

impl Dispatch {
    /// Wraps a collector.
    pub fn new(collector: impl Collector) -> Dispatch {
        Dispatch(Arc::new(collector))
    }

    /// The collector in force on this thread, if any (see the module documentation).
    pub fn current() -> Option<Dispatch> {
        let local = DEFAULTS.try_with(|defaults| {
            // Already borrowed only when an allocation made while the list
            // changes asks (an instrumented allocator): no collector then.
            defaults
                .try_borrow()
                .map(|defaults| defaults.last().cloned())
        });
        match local {
            Ok(Ok(Some(dispatch))) => Some(dispatch),
            Ok(Err(_)) => None,
            Ok(Ok(None)) | Err(_) => GLOBAL.get().cloned(),
        }
    }

    /// The collector in force on this thread if it wants `metadata`; the handle
    /// is only cloned when the collector says yes. Asked only when a collector is
    /// installed somewhere (see `__private::interested`).
    // Written with few calls (matches, not `Option::map` and closures): each one stays a call
    // in an unoptimised build, and this runs for every span and event while any collector is
    // installed.
    #[allow(clippy::manual_map)]
    pub(crate) fn wanting(metadata: &Metadata) -> Option<Dispatch> {
        let local = DEFAULTS.try_with(|defaults| match defaults.try_borrow() {
            Ok(defaults) => match defaults.last() {
                Some(dispatch) => Some(Dispatch::if_wanted(dispatch, metadata)),
                None => None,
            },
            // See `current`.
            Err(_) => Some(None),
        });
        match local {
            Ok(Some(answer)) => answer,
            Ok(None) | Err(_) => match GLOBAL.get() {
                Some(dispatch) => Dispatch::if_wanted(dispatch, metadata),
                None => None,
            },
        }
    }

    /// A handle on `dispatch` if its collector wants `metadata`.
    fn if_wanted(dispatch: &Dispatch, metadata: &Metadata) -> Option<Dispatch> {
        if dispatch.0.enabled(metadata) {
            Some(dispatch.clone())
        } else {
            None
        }
    }

    /// The collector behind the handle.
    pub fn collector(&self) -> &dyn Collector {
        &*self.0
    }
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Dispatch(..)")
    }
}

thread_local! {
    static DEFAULTS: RefCell<Vec<Dispatch>> = const { RefCell::new(Vec::new()) };
}

static GLOBAL: SetOnce<Dispatch> = SetOnce::new();

/// Makes `collector` the collector of the current thread until the guard is dropped.
///
/// Guards nest: dropping one brings back the collector that was in force
/// before it. Drop them in the reverse order of their creation.
#[must_use = "the collector is in force only while the guard lives"]
pub fn set_default(collector: impl Collector) -> DefaultGuard {
    let dispatch = Dispatch::new(collector);
    DEFAULTS.with(|defaults| defaults.borrow_mut().push(dispatch));
    interest::add_collector();
    DefaultGuard {
        _not_send: PhantomData,
    }
}

/// Runs `f` with `collector` as the collector of the current thread.
pub fn with_default<R>(collector: impl Collector, f: impl FnOnce() -> R) -> R {
    let _guard = set_default(collector);
    f()
}

/// Restores the previous collector of the thread when dropped; made by [`set_default`].
#[derive(Debug)]
pub struct DefaultGuard {
    _not_send: PhantomData<*const ()>,
}

impl Drop for DefaultGuard {
    fn drop(&mut self) {
        // Take the handle out first, so that the collector is dropped (if this
        // was its last handle) after the thread-local borrow has ended.
        let popped = DEFAULTS
            .try_with(|defaults| defaults.borrow_mut().pop())
            .ok()
            .flatten();
        if popped.is_some() {
            interest::remove_collector();
        }
        drop(popped);
    }
}

/// Sets the collector for every thread that has none of its own. It can be set once.
pub fn set_global_default(collector: impl Collector) -> Result<(), SetGlobalDefaultError> {
    GLOBAL
        .set(Dispatch::new(collector))
        .map_err(|_| SetGlobalDefaultError)?;
    interest::add_collector();
    Ok(())
}

/// The global collector had already been set.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct SetGlobalDefaultError;

impl fmt::Display for SetGlobalDefaultError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a global default collector has already been set")
    }
}

impl std::error::Error for SetGlobalDefaultError {}
