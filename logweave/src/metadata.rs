//! What is known about a span or an event before it is recorded.

use crate::Level;

/// Whether a [`Metadata`] describes a span or an event.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum Kind {
    /// A span: a period of time with a name and fields.
    Span,
    /// An event: one moment, with fields and an optional message.
    Event,
}

/// The name, target, level and source position of a span or an event.
///
/// Every invocation of [`span!`](crate::span!) and [`event!`](crate::event!)
/// has one, built when the program is compiled: the macros hand out a
/// `&'static Metadata`, so that asking whether anyone wants a span or an
/// event costs no allocation. Its name and target are therefore constant
/// strings (literals, `module_path!()` or `&'static str` constants), and so
/// is its level.
///
/// Collectors look at it in [`Collector::enabled`](crate::collector::Collector::enabled)
/// to say whether they want the span or event at all.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct Metadata {
    // Public for the macros only, which write a call site's metadata as a struct expression
    // (see `__lw_metadata!`); read through the methods.
    #[doc(hidden)]
    pub name: &'static str,
    #[doc(hidden)]
    pub target: &'static str,
    #[doc(hidden)]
    pub level: Level,
    #[doc(hidden)]
    pub kind: Kind,
    #[doc(hidden)]
    pub module_path: &'static str,
    #[doc(hidden)]
    pub file: &'static str,
    #[doc(hidden)]
    pub line: u32,
}

impl Metadata {
    /// Metadata for a span or an event.
    pub const fn new(
        kind: Kind,
        name: &'static str,
        target: &'static str,
        level: Level,
        module_path: &'static str,
        file: &'static str,
        line: u32,
    ) -> Metadata {
        Metadata {
            name,
            target,
            level,
            kind,
            module_path,
            file,
            line,
        }
    }

    /// The span's name; `"event"` for an event.
    pub fn name(&self) -> &'static str {
        self.name
    }

    /// The target, normally the module path of the code that made the span or event.
    pub fn target(&self) -> &'static str {
        self.target
    }

    /// The level.
    #[inline(always)]
    pub fn level(&self) -> Level {
        self.level
    }

    /// Span or event.
    pub fn kind(&self) -> Kind {
        self.kind
    }

    /// The module of the macro invocation, whatever the target says.
    pub fn module_path(&self) -> &'static str {
        self.module_path
    }

    /// The source file of the macro invocation.
    pub fn file(&self) -> &'static str {
        self.file
    }

    /// The source line of the macro invocation.
    pub fn line(&self) -> u32 {
        self.line
    }
}
