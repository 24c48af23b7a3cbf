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
/// Collectors look at it in [`Collector::enabled`](crate::collector::Collector::enabled)
/// to say whether they want the span or event at all.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct Metadata {
    name: String,
    target: String,
    level: Level,
    kind: Kind,
    file: &'static str,
    line: u32,
}

impl Metadata {
    /// Metadata for a span or an event.
    pub fn new(
        kind: Kind,
        name: impl Into<String>,
        target: impl Into<String>,
        level: Level,
        file: &'static str,
        line: u32,
    ) -> Metadata {
        Metadata {
            name: name.into(),
            target: target.into(),
            level,
            kind,
            file,
            line,
        }
    }

    /// The span's name; `"event"` for an event.
    pub fn name(&self) -> &str {
        &self.name
    }

    /// The target, normally the module path of the code that made the span or event.
    pub fn target(&self) -> &str {
        &self.target
    }

    /// The level.
    pub fn level(&self) -> Level {
        self.level
    }

    /// Span or event.
    pub fn kind(&self) -> Kind {
        self.kind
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
