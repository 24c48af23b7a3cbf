//! The trace as it will be written: what the threads' records say, merged.

use std::collections::HashMap;

use super::buffers::{Record, ThreadBuffer};
use crate::field::Field;
use crate::span::Id;
use crate::Metadata;

/// A span as the trace knows it.
pub(crate) struct SpanInfo {
    pub(crate) metadata: Metadata,
    pub(crate) parent: Option<Id>,
    pub(crate) fields: Vec<Field>,
}

/// A stretch of time during which a span was entered on one thread.
pub(crate) struct Stretch {
    pub(crate) span: Id,
    pub(crate) tid: u64,
    pub(crate) start: u64,
    pub(crate) end: u64,
}

/// An event, at one moment on one thread.
pub(crate) struct Instant {
    pub(crate) metadata: Metadata,
    pub(crate) parent: Option<Id>,
    pub(crate) fields: Vec<Field>,
    pub(crate) message: Option<String>,
    pub(crate) tid: u64,
    pub(crate) at: u64,
}

/// Everything merged so far; a flush adds the records made since the last one.
#[derive(Default)]
pub(crate) struct Timeline {
    pub(crate) spans: HashMap<Id, SpanInfo>,
    pub(crate) stretches: Vec<Stretch>,
    pub(crate) instants: Vec<Instant>,
    /// Thread numbers and names, in the order the threads first recorded.
    pub(crate) threads: Vec<(u64, Option<String>)>,
    /// Per thread, the spans entered and not yet exited, with when.
    open: HashMap<u64, Vec<(Id, u64)>>,
}

impl Timeline {
    /// Takes every thread's new records into the timeline.
    ///
    /// A span can be made on one thread and entered on another, so the spans
    /// and their fields are taken from every buffer before any stretch is
    /// paired: within one thread the records keep their order.
    pub(crate) fn merge(&mut self, threads: &[std::sync::Arc<ThreadBuffer>]) {
        let taken: Vec<(u64, Vec<Record>)> = threads
            .iter()
            .map(|thread| {
                if !self.threads.iter().any(|(tid, _)| *tid == thread.tid) {
                    self.threads.push((thread.tid, thread.name.clone()));
                }
                (thread.tid, thread.take())
            })
            .collect();
        for (_, records) in &taken {
            for record in records {
                match record {
                    Record::NewSpan {
                        id,
                        metadata,
                        parent,
                        fields,
                    } => {
                        self.spans.insert(
                            *id,
                            SpanInfo {
                                metadata: *metadata,
                                parent: *parent,
                                fields: fields.clone(),
                            },
                        );
                    }
                    Record::Recorded { id, field } => {
                        if let Some(span) = self.spans.get_mut(id) {
                            match span.fields.iter_mut().find(|f| f.name() == field.name()) {
                                Some(slot) => *slot = field.clone(),
                                None => span.fields.push(field.clone()),
                            }
                        }
                    }
                    _ => {}
                }
            }
        }
        for (tid, records) in taken {
            for record in records {
                match record {
                    Record::Enter { id, at } => self.open.entry(tid).or_default().push((id, at)),
                    Record::Exit { id, at } => self.exit(tid, id, at),
                    Record::Event {
                        metadata,
                        parent,
                        fields,
                        message,
                        at,
                    } => self.instants.push(Instant {
                        metadata,
                        parent,
                        fields,
                        message,
                        tid,
                        at,
                    }),
                    Record::NewSpan { .. } | Record::Recorded { .. } => {}
                }
            }
        }
    }

    /// Ends the innermost open stretch of `span` on thread `tid`.
    fn exit(&mut self, tid: u64, span: Id, end: u64) {
        let open = match self.open.get_mut(&tid) {
            Some(open) => open,
            None => return,
        };
        if let Some(at) = open.iter().rposition(|(id, _)| *id == span) {
            let (_, start) = open.remove(at);
            self.stretches.push(Stretch {
                span,
                tid,
                start,
                end,
            });
        }
    }
}
