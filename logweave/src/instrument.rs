//! Futures that run inside a span.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use crate::Span;

/// Attaches a span to a future: `Instrument::instrument(future, span)`.
///
/// Implemented for every type; the result is a future when the value is one.
pub trait Instrument: Sized {
    /// Wraps `self` so that `span` is entered every time the future is polled.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented { inner: self, span }
    }

    /// Wraps `self` in the span current at this moment.
    fn in_current_span(self) -> Instrumented<Self> {
        self.instrument(Span::current())
    }
}

impl<T> Instrument for T {}

/// A value with a span attached; made by [`Instrument::instrument`].
///
/// As a future it enters the span for every poll of the inner future and
/// exits it when the poll returns.
#[derive(Debug, Clone)]
pub struct Instrumented<T> {
    inner: T,
    span: Span,
}

impl<T> Instrumented<T> {
    /// The attached span.
    pub fn span(&self) -> &Span {
        &self.span
    }

    /// The wrapped value.
    pub fn inner(&self) -> &T {
        &self.inner
    }

    /// The wrapped value, mutably.
    pub fn inner_mut(&mut self) -> &mut T {
        &mut self.inner
    }

    /// Separates the value from its span.
    pub fn into_inner(self) -> T {
        self.inner
    }

    /// Projects a pinned `Instrumented` onto its span and its pinned inner value.
    fn project(self: Pin<&mut Self>) -> (&Span, Pin<&mut T>) {
        // SAFETY: `inner` is structurally pinned and `span` is not:
        // - the returned `Pin<&mut T>` is the only way this type hands out
        //   `inner` while pinned, and nothing here moves `inner` out of a
        //   pinned `Instrumented` (`into_inner` and `inner_mut` need the value
        //   unpinned, by value or through `&mut Self`, which `Pin` only gives
        //   for `T: Unpin`);
        // - `Instrumented` has no `Drop` impl, so `inner` is dropped in place;
        // - `Instrumented<T>` is `Unpin` only when `T` is (the auto trait,
        //   `Span` being `Unpin`), so no safe code can move a pinned `!Unpin`
        //   inner value through it;
        // - `span` is only read through a shared reference, never pinned.
        unsafe {
            let this = self.get_unchecked_mut();
            (&this.span, Pin::new_unchecked(&mut this.inner))
        }
    }
}

impl<F: Future> Future for Instrumented<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        let (span, inner) = self.project();
        let _entered = span.enter();
        inner.poll(cx)
    }
}
