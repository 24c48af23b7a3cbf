//! Helpers that the macros expand to. Not part of the public interface.
//!
//! The macros reach everything through `$crate::__private`, standard macros
//! and `Option` included, so that they expand in any crate: one without the
//! standard library (`#![no_std]`), or one where `std` names another crate.

use std::fmt;

use crate::collector::{Dispatch, Event};
use crate::field::{self, Field, FieldValue, Value};
use crate::formatting;
use crate::metadata::Metadata;
use crate::span::{AsId, Id, Parent, Span};

pub use core::ops::FnOnce;
pub use core::option::Option;
pub use core::{compile_error, concat, file, format_args, line, module_path, stringify};

pub use crate::level::enabled as level_enabled;

/// The collector that wants a span or event with these properties, if any;
/// none while the thread is formatting a recorded value (see `formatting`).
/// Allocates nothing. While no collector is installed, or the level is off,
/// this is the one test of `level_enabled`, with no call in between.
#[inline(always)]
pub fn interested(metadata: &'static Metadata) -> Option<Dispatch> {
    if !crate::level::enabled(metadata.level()) {
        return None;
    }
    let dispatch = Dispatch::wanting(metadata)?;
    // Only reached when a collector wants the span or event.
    if formatting::in_progress() {
        return None;
    }
    Some(dispatch)
}

/// The parent given with `parent:`.
pub fn parent<P: AsId + ?Sized>(parent: &P) -> Option<Id> {
    parent.as_id()
}

/// A dotted field name as written (`a.b`, `r#type`).
pub fn dotted_name(written: &str) -> String {
    field::normalize_name(written)
}

/// A field name computed by an expression (`{ NAME }`).
pub fn computed_name<N: AsRef<str> + ?Sized>(name: &N) -> String {
    name.as_ref().to_owned()
}

/// A field recorded as a plain value.
pub fn value<V: Value + ?Sized>(value: &V) -> FieldValue {
    value.to_field_value()
}

/// A field recorded with `?`.
pub fn debug<V: fmt::Debug + ?Sized>(value: &V) -> FieldValue {
    field::debug(value).to_field_value()
}

/// A field recorded with `%`.
pub fn display<V: fmt::Display + ?Sized>(value: &V) -> FieldValue {
    field::display(value).to_field_value()
}

/// Creates a field.
pub fn field(name: String, value: FieldValue) -> Field {
    Field::new(name, value)
}

/// The fields of a span or an event, in the order written.
pub fn fields<const N: usize>(fields: [Field; N]) -> Vec<Field> {
    Vec::from(fields)
}

/// An event's message.
pub fn message(args: fmt::Arguments<'_>) -> Option<String> {
    Some(formatting::run(|| fmt::format(args)))
}

/// Creates a span with the collector that wanted it.
pub fn new_span(
    dispatch: Dispatch,
    metadata: &'static Metadata,
    parent: Option<Option<Id>>,
    fields: Vec<Field>,
) -> Span {
    Span::__new(dispatch, metadata, parent, fields)
}

/// Sends an event to the collector that wanted it; without an explicit
/// parent, the event belongs to the current span.
pub fn event(
    dispatch: Dispatch,
    metadata: &'static Metadata,
    parent: Option<Option<Id>>,
    fields: Vec<Field>,
    message: Option<String>,
) {
    let parent = match parent {
        Some(id) => Parent::Explicit(id),
        None => Parent::Contextual(Span::current().id()),
    };
    dispatch.collector().event(&Event {
        metadata,
        parent,
        fields: &fields,
        message: message.as_deref(),
    });
}

/// The fields `name = value` of a span or an event: `names` is their names as
/// written, separated by commas (`a, b.c, r#type`), and `values` their values
/// in the same order.
pub fn named_fields<const N: usize>(names: &'static str, values: [FieldValue; N]) -> Vec<Field> {
    let mut fields = Vec::with_capacity(N);
    let mut names = names.split(',');
    for value in values {
        let name = names.next().unwrap_or_default();
        fields.push(Field::new(field::normalize_name(name), value));
    }
    fields
}
