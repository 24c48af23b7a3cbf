//! What a [`TestCollector`](super::TestCollector) saw, and questions about it.

use std::collections::HashMap;
use std::fmt::Write as _;

use crate::collector::{Attributes, Event};
use crate::field::{Field, FieldValue};
use crate::span::{Id, Parent};
use crate::Level;

/// One thing that happened, in the order it happened.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Entry {
    /// A span was created.
    NewSpan(Id),
    /// A span was entered.
    Enter(Id),
    /// A span was exited.
    Exit(Id),
    /// A field of a span was recorded with this value.
    Record(Id, Field),
    /// `span` was linked to `cause`.
    FollowsFrom {
        /// The span that follows.
        span: Id,
        /// The span it follows from.
        cause: Id,
    },
    /// An event happened; its index in [`Log::events`].
    Event(usize),
    /// The last handle of a span was dropped.
    Close(Id),
}

/// A span as the collector saw it.
#[derive(Clone, Debug)]
pub struct SpanRecord {
    /// The span's id.
    pub id: Id,
    /// The span's name.
    pub name: String,
    /// The span's target.
    pub target: String,
    /// The span's level.
    pub level: Level,
    /// The span's parent and where it came from.
    pub parent: Parent,
    /// The fields in the order declared, with their latest values.
    pub fields: Vec<Field>,
    /// The values recorded later with `Span::record`, in order.
    pub records: Vec<Field>,
    /// The spans this one follows from, in order.
    pub follows_from: Vec<Id>,
    /// How often the span was entered.
    pub enters: usize,
    /// How often the span was exited.
    pub exits: usize,
    /// Whether the last handle of the span was dropped.
    pub closed: bool,
}

impl SpanRecord {
    /// The latest value of a field.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        find(&self.fields, name)
    }

    /// The text of a field's latest value.
    pub fn value(&self, name: &str) -> Option<&str> {
        self.field(name).map(FieldValue::text)
    }

    /// The names of the fields, in order.
    pub fn field_names(&self) -> Vec<&str> {
        self.fields.iter().map(Field::name).collect()
    }

    /// The fields as `a=1 b=?[2, 3] e=%boom c=<empty>`.
    pub fn fields_text(&self) -> String {
        join_fields(&self.fields)
    }

    /// The name of the parent span, when the parent is in the same log.
    pub fn parent_name<'a>(&self, log: &'a Log) -> Option<&'a str> {
        log.parent_of(self).map(|parent| parent.name.as_str())
    }
}

/// An event as the collector saw it.
#[derive(Clone, Debug)]
pub struct EventRecord {
    /// The event's target.
    pub target: String,
    /// The event's level.
    pub level: Level,
    /// The span the event belongs to and where it came from.
    pub parent: Parent,
    /// The fields in the order written.
    pub fields: Vec<Field>,
    /// The formatted message, if any.
    pub message: Option<String>,
}

impl EventRecord {
    /// The value of a field.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        find(&self.fields, name)
    }

    /// The text of a field's value.
    pub fn value(&self, name: &str) -> Option<&str> {
        self.field(name).map(FieldValue::text)
    }

    /// The fields as `a=1 b=?[2, 3]`.
    pub fn fields_text(&self) -> String {
        join_fields(&self.fields)
    }

    /// The event as one line: level, message and fields, as in [`Log::tree`].
    pub fn line(&self) -> String {
        let mut line = self.level.as_str().to_owned();
        if let Some(message) = &self.message {
            line.push(' ');
            line.push_str(message);
        }
        if !self.fields.is_empty() {
            line.push(' ');
            line.push_str(&self.fields_text());
        }
        line
    }
}

/// Everything a [`TestCollector`](super::TestCollector) recorded.
#[derive(Clone, Debug, Default)]
pub struct Log {
    spans: Vec<SpanRecord>,
    events: Vec<EventRecord>,
    entries: Vec<Entry>,
    index: HashMap<Id, usize>,
}

impl Log {
    /// The spans, in the order they were created.
    pub fn spans(&self) -> &[SpanRecord] {
        &self.spans
    }

    /// The events, in the order they happened.
    pub fn events(&self) -> &[EventRecord] {
        &self.events
    }

    /// Everything, in the order it happened.
    pub fn entries(&self) -> &[Entry] {
        &self.entries
    }

    /// Whether nothing at all was recorded.
    pub fn is_empty(&self) -> bool {
        self.entries.is_empty()
    }

    /// The one span called `name`.
    ///
    /// # Panics
    ///
    /// When there is no such span or more than one, listing the spans recorded.
    pub fn span(&self, name: &str) -> &SpanRecord {
        match self.spans_named(name).as_slice() {
            [span] => span,
            found => panic!(
                "expected one span named {name:?}, found {}; spans recorded: {:?}",
                found.len(),
                self.spans
                    .iter()
                    .map(|s| s.name.as_str())
                    .collect::<Vec<_>>()
            ),
        }
    }

    /// Every span called `name`, in the order they were created.
    pub fn spans_named(&self, name: &str) -> Vec<&SpanRecord> {
        self.spans.iter().filter(|span| span.name == name).collect()
    }

    /// The span with this id, if it is in the log.
    pub fn span_by_id(&self, id: Id) -> Option<&SpanRecord> {
        self.index.get(&id).map(|&at| &self.spans[at])
    }

    /// The parent of `span`, when it is in the log.
    pub fn parent_of(&self, span: &SpanRecord) -> Option<&SpanRecord> {
        span.parent.id().and_then(|id| self.span_by_id(id))
    }

    /// The spans whose parent is `span`, in the order they were created.
    pub fn children(&self, span: &SpanRecord) -> Vec<&SpanRecord> {
        self.spans
            .iter()
            .filter(|child| child.parent.id() == Some(span.id))
            .collect()
    }

    /// The events that belong to `span`, in order.
    pub fn events_in(&self, span: &SpanRecord) -> Vec<&EventRecord> {
        self.events
            .iter()
            .filter(|event| event.parent.id() == Some(span.id))
            .collect()
    }

    /// The names of the spans that `span` follows from (`#id` for one not in the log).
    pub fn causes(&self, span: &SpanRecord) -> Vec<String> {
        span.follows_from
            .iter()
            .map(|&id| self.name_of(id))
            .collect()
    }

    /// The spans and events as an indented tree, two spaces per level, in
    /// the order they were created. A span is shown as `name{a=1 b=?[2]}`,
    /// followed by ` <- cause, ...` when it follows from other spans; an
    /// event as its [`line`](EventRecord::line). Spans and events whose
    /// parent is not in the log are roots. Every line ends with a newline.
    pub fn tree(&self) -> String {
        let mut children: HashMap<Option<Id>, Vec<&Entry>> = HashMap::new();
        for entry in &self.entries {
            let parent = match entry {
                Entry::NewSpan(id) => self.span_by_id(*id).and_then(|span| span.parent.id()),
                Entry::Event(at) => self.events[*at].parent.id(),
                _ => continue,
            };
            let parent = parent.filter(|id| self.index.contains_key(id));
            children.entry(parent).or_default().push(entry);
        }
        let mut out = String::new();
        // Depth-first with an explicit stack of (depth, entry), so that deep
        // nesting cannot exhaust the call stack.
        let mut stack: Vec<(usize, &Entry)> = Vec::new();
        if let Some(roots) = children.get(&None) {
            stack.extend(roots.iter().rev().map(|entry| (0, *entry)));
        }
        while let Some((depth, entry)) = stack.pop() {
            let indent = "  ".repeat(depth);
            match entry {
                Entry::NewSpan(id) => {
                    let span = &self.spans[self.index[id]];
                    let _ = write!(out, "{indent}{}", span.name);
                    if !span.fields.is_empty() {
                        let _ = write!(out, "{{{}}}", span.fields_text());
                    }
                    if !span.follows_from.is_empty() {
                        let _ = write!(out, " <- {}", self.causes(span).join(", "));
                    }
                    out.push('\n');
                    if let Some(kids) = children.get(&Some(*id)) {
                        stack.extend(kids.iter().rev().map(|entry| (depth + 1, *entry)));
                    }
                }
                Entry::Event(at) => {
                    let _ = writeln!(out, "{indent}{}", self.events[*at].line());
                }
                _ => {}
            }
        }
        out
    }

    /// Everything that happened, one line each, naming spans by name:
    /// `new f`, `enter f`, `exit f`, `record f answer=42`, `follows f <- g`,
    /// `event INFO done`, `close f`.
    pub fn timeline(&self) -> Vec<String> {
        self.entries
            .iter()
            .map(|entry| match entry {
                Entry::NewSpan(id) => format!("new {}", self.name_of(*id)),
                Entry::Enter(id) => format!("enter {}", self.name_of(*id)),
                Entry::Exit(id) => format!("exit {}", self.name_of(*id)),
                Entry::Close(id) => format!("close {}", self.name_of(*id)),
                Entry::Record(id, field) => format!("record {} {field}", self.name_of(*id)),
                Entry::FollowsFrom { span, cause } => {
                    format!(
                        "follows {} <- {}",
                        self.name_of(*span),
                        self.name_of(*cause)
                    )
                }
                Entry::Event(at) => format!("event {}", self.events[*at].line()),
            })
            .collect()
    }

    fn name_of(&self, id: Id) -> String {
        match self.span_by_id(id) {
            Some(span) => span.name.clone(),
            None => id.to_string(),
        }
    }

    fn span_mut(&mut self, id: Id) -> Option<&mut SpanRecord> {
        self.index.get(&id).map(|&at| &mut self.spans[at])
    }

    pub(super) fn new_span(&mut self, span: &Attributes<'_>) {
        self.index.insert(span.id, self.spans.len());
        self.spans.push(SpanRecord {
            id: span.id,
            name: span.metadata.name().to_owned(),
            target: span.metadata.target().to_owned(),
            level: span.metadata.level(),
            parent: span.parent,
            fields: span.fields.to_vec(),
            records: Vec::new(),
            follows_from: Vec::new(),
            enters: 0,
            exits: 0,
            closed: false,
        });
        self.entries.push(Entry::NewSpan(span.id));
    }

    pub(super) fn record(&mut self, id: Id, field: &Field) {
        if let Some(span) = self.span_mut(id) {
            if let Some(declared) = span.fields.iter_mut().find(|f| f.name() == field.name()) {
                declared.set_value(field.value().clone());
            }
            span.records.push(field.clone());
        }
        self.entries.push(Entry::Record(id, field.clone()));
    }

    pub(super) fn follows_from(&mut self, id: Id, cause: Id) {
        if let Some(span) = self.span_mut(id) {
            span.follows_from.push(cause);
        }
        self.entries.push(Entry::FollowsFrom { span: id, cause });
    }

    pub(super) fn event(&mut self, event: &Event<'_>) {
        self.entries.push(Entry::Event(self.events.len()));
        self.events.push(EventRecord {
            target: event.metadata.target().to_owned(),
            level: event.metadata.level(),
            parent: event.parent,
            fields: event.fields.to_vec(),
            message: event.message.map(str::to_owned),
        });
    }

    pub(super) fn enter(&mut self, id: Id) {
        if let Some(span) = self.span_mut(id) {
            span.enters += 1;
        }
        self.entries.push(Entry::Enter(id));
    }

    pub(super) fn exit(&mut self, id: Id) {
        if let Some(span) = self.span_mut(id) {
            span.exits += 1;
        }
        self.entries.push(Entry::Exit(id));
    }

    pub(super) fn close(&mut self, id: Id) {
        if let Some(span) = self.span_mut(id) {
            span.closed = true;
        }
        self.entries.push(Entry::Close(id));
    }
}

fn find<'a>(fields: &'a [Field], name: &str) -> Option<&'a FieldValue> {
    fields
        .iter()
        .find(|field| field.name() == name)
        .map(Field::value)
}

fn join_fields(fields: &[Field]) -> String {
    fields
        .iter()
        .map(Field::to_string)
        .collect::<Vec<_>>()
        .join(" ")
}
