//! The identity of a span, and where a span's or an event's parent came from: what collectors
//! are told about spans, apart from the spans themselves.

use std::fmt;
use std::num::NonZeroU64;
use std::sync::atomic::{AtomicU64, Ordering};

/// The identity of a span, unique in the process.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Id(NonZeroU64);

impl Id {
    /// A new id, never handed out before.
    pub(crate) fn next() -> Id {
        static NEXT: AtomicU64 = AtomicU64::new(1);
        let n = NEXT.fetch_add(1, Ordering::Relaxed);
        Id(NonZeroU64::new(n).expect("span id counter overflowed"))
    }

    /// The id as a number.
    pub fn into_u64(self) -> u64 {
        self.0.get()
    }
}

impl fmt::Debug for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Id({})", self.0)
    }
}

impl fmt::Display for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "#{}", self.0)
    }
}

/// Where a span's or an event's parent came from.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Parent {
    /// Given with `parent:`; `Explicit(None)` makes a root.
    Explicit(Option<Id>),
    /// Taken from the span current on the thread; `None` when there was none.
    Contextual(Option<Id>),
}

impl Parent {
    /// The parent's id, if there is a parent.
    pub fn id(&self) -> Option<Id> {
        match *self {
            Parent::Explicit(id) | Parent::Contextual(id) => id,
        }
    }

    /// Whether the parent was given with `parent:`.
    pub fn is_explicit(&self) -> bool {
        matches!(self, Parent::Explicit(_))
    }
}
