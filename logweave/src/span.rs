//! Spans: named periods of time that code runs inside.

use std::cell::RefCell;
use std::fmt;
use std::marker::PhantomData;
use std::sync::Arc;

use crate::collector::{Attributes, Dispatch};
use crate::field::{self, Field, Value};
use crate::Metadata;

pub use crate::id::{Id, Parent};

/// Something that names a span, or no span: accepted as `parent:` by the
/// macros and by [`Span::follows_from`].
///
/// Implemented for [`Span`], [`Id`], `Option<Id>` and references to them. A
/// disabled span and `None` name no span; a bare `None` needs no annotation.
pub trait AsId {
    /// The id of the span named, if any.
    fn as_id(&self) -> Option<Id>;
}

impl AsId for Id {
    fn as_id(&self) -> Option<Id> {
        Some(*self)
    }
}

impl AsId for Span {
    fn as_id(&self) -> Option<Id> {
        self.id()
    }
}

impl AsId for Option<Id> {
    fn as_id(&self) -> Option<Id> {
        *self
    }
}

impl<T: AsId + ?Sized> AsId for &T {
    fn as_id(&self) -> Option<Id> {
        (**self).as_id()
    }
}

/// A handle on a span. Cloning it gives another handle on the same span; the
/// collector is told that the span closed when the last handle is dropped.
///
/// A span is disabled when no collector was interested in it or its level was
/// filtered out; every operation on a disabled span does nothing.
#[derive(Clone)]
pub struct Span {
    inner: Option<Arc<Inner>>,
}

struct Inner {
    id: Id,
    dispatch: Dispatch,
    metadata: &'static Metadata,
    declared: Vec<String>,
}

impl Drop for Inner {
    fn drop(&mut self) {
        self.dispatch.collector().close(self.id);
    }
}

thread_local! {
    /// The spans entered on this thread, innermost last.
    static ENTERED: RefCell<Vec<Span>> = const { RefCell::new(Vec::new()) };
}

impl Span {
    /// A disabled span.
    #[inline(always)]
    pub const fn none() -> Span {
        Span { inner: None }
    }

    /// The innermost span entered on this thread, or a disabled span.
    pub fn current() -> Span {
        ENTERED
            .try_with(|entered| {
                // Already borrowed only when an allocation made while the
                // list changes creates a span (an instrumented allocator).
                entered.try_borrow().ok()?.last().cloned()
            })
            .ok()
            .flatten()
            .unwrap_or_else(Span::none)
    }

    /// Creates a span for the macros: `parent` is `None` for a contextual
    /// parent and `Some(id)` for one given with `parent:`.
    #[doc(hidden)]
    pub fn __new(
        dispatch: Dispatch,
        metadata: &'static Metadata,
        parent: Option<Option<Id>>,
        fields: Vec<Field>,
    ) -> Span {
        let parent = match parent {
            Some(id) => Parent::Explicit(id),
            None => Parent::Contextual(Span::current().id()),
        };
        let id = Id::next();
        dispatch.collector().new_span(&Attributes {
            id,
            metadata,
            parent,
            fields: &fields,
        });
        let declared = fields.into_iter().map(|f| f.name().to_owned()).collect();
        Span {
            inner: Some(Arc::new(Inner {
                id,
                dispatch,
                metadata,
                declared,
            })),
        }
    }

    /// Whether the span is disabled.
    #[inline(always)]
    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// The span's id; `None` when it is disabled.
    pub fn id(&self) -> Option<Id> {
        self.inner.as_ref().map(|inner| inner.id)
    }

    /// The span's metadata; `None` when it is disabled.
    pub fn metadata(&self) -> Option<&'static Metadata> {
        self.inner.as_ref().map(|inner| inner.metadata)
    }

    /// Enters the span on this thread until the returned guard is dropped.
    #[must_use = "the span is exited as soon as the guard is dropped"]
    #[inline(always)]
    pub fn enter(&self) -> Entered<'_> {
        if let Some(inner) = &self.inner {
            self.enter_enabled(inner);
        }
        Entered {
            span: self,
            _not_send: PhantomData,
        }
    }

    fn enter_enabled(&self, inner: &Inner) {
        // While the thread is being torn down the span is entered for the
        // collector but no longer becomes the current span.
        let _ = ENTERED.try_with(|entered| {
            if let Ok(mut entered) = entered.try_borrow_mut() {
                entered.push(self.clone());
            }
        });
        inner.dispatch.collector().enter(inner.id);
    }

    /// Runs `f` inside the span.
    pub fn in_scope<R>(&self, f: impl FnOnce() -> R) -> R {
        let _entered = self.enter();
        f()
    }

    /// Links the span to `cause`, a span that led to it: a [`Span`], an
    /// [`Id`], an `Option<Id>` or a reference to one. Nothing happens when
    /// either span is disabled or `cause` is `None`.
    pub fn follows_from(&self, cause: impl AsId) -> &Self {
        if let (Some(inner), Some(cause)) = (&self.inner, cause.as_id()) {
            inner.dispatch.collector().follows_from(inner.id, cause);
        }
        self
    }

    /// Gives the field `name` a value. Only fields declared when the span was
    /// created can be recorded, normally those declared with
    /// [`field::Empty`]; other names are ignored.
    pub fn record<V: Value>(&self, name: &str, value: V) -> &Self {
        if let Some(inner) = &self.inner {
            let name = field::normalize_name(name);
            if inner.declared.contains(&name) {
                let field = Field::new(name, value.to_field_value());
                inner.dispatch.collector().record(inner.id, &field);
            }
        }
        self
    }
}

impl Default for Span {
    fn default() -> Span {
        Span::none()
    }
}

impl fmt::Debug for Span {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match &self.inner {
            Some(inner) => f
                .debug_struct("Span")
                .field("id", &inner.id)
                .field("name", &inner.metadata.name())
                .field("level", &inner.metadata.level())
                .finish(),
            None => f.write_str("Span(disabled)"),
        }
    }
}

/// The guard of an entered span; exits the span when dropped. Made by [`Span::enter`].
pub struct Entered<'a> {
    span: &'a Span,
    _not_send: PhantomData<*const ()>,
}

impl Drop for Entered<'_> {
    #[inline(always)]
    fn drop(&mut self) {
        if let Some(inner) = &self.span.inner {
            exit(inner);
        }
    }
}

fn exit(inner: &Inner) {
    let id = inner.id;
    let removed = ENTERED
        .try_with(|entered| {
            let mut entered = entered.try_borrow_mut().ok()?;
            let at = entered.iter().rposition(|span| span.id() == Some(id));
            at.map(|at| entered.remove(at))
        })
        .ok()
        .flatten();
    drop(removed);
    inner.dispatch.collector().exit(id);
}

impl fmt::Debug for Entered<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("Entered").field(self.span).finish()
    }
}
