//! A collector that writes a trace file: every span and event on a
//! timeline, for a trace viewer or for the timeline page this crate draws.
//!
//! ```no_run
//! use logweave::trace_file::TraceFile;
//! use logweave::{collector, span, Level};
//!
//! fn main() -> std::io::Result<()> {
//!     let (trace, guard) = TraceFile::create("target/trace.json")?;
//!     collector::set_global_default(trace).expect("no collector yet");
//!     span!(Level::INFO, "work").in_scope(|| { /* ... */ });
//!     drop(guard); // writes the file
//!     Ok(())
//! }
//! ```
//!
//! # The file
//!
//! A path that ends in `.html` gets a self-contained page (no network, no
//! external script) that draws the spans as a flame chart per thread, with
//! their names and durations; hovering a span shows its fields; the wheel
//! zooms around the pointer, dragging moves, and the buttons zoom and reset.
//! Any other path gets the trace as JSON in the Trace Event Format, which
//! the common trace viewers open: a JSON object whose `traceEvents` hold
//!
//! - a complete event (`"ph": "X"`, `ts` and `dur` in microseconds since
//!   the trace began) for each stretch of time a span was entered on a
//!   thread, with `name` the span's name, `cat` its target, `tid` the thread
//!   and `args` its fields (numbers and booleans recorded as plain values as
//!   JSON numbers and booleans, other values as their text, a field still
//!   empty as `null`), and the span's level, number and parent's number as
//!   `level`, `span` and `parent`;
//! - an instant event (`"ph": "i"`) for each event, named by its message;
//! - a metadata event per thread with its name (`main`, or `thread N`).
//!
//! A span that is entered several times, like the span of an `async fn`
//! that is polled again after waiting, gives one complete event for each
//! time it was entered, on the thread where that happened: a viewer draws a
//! thread's complete events as a stack, so each stretch sits under what
//! was running on that thread, and the gaps show when the task waited. A
//! begin/end pair across the whole life of such a span would have to be
//! drawn on one thread as if it ran all along. A span that was never
//! entered has no time on any thread and does not appear.
//!
//! # Recording
//!
//! Each thread appends what happens to a buffer of its own (no lock shared
//! with other recording threads); the buffers are merged when the file is
//! written. The file is written when the [`FlushGuard`] is dropped and by
//! [`FlushGuard::flush`], each time whole (first into a file beside it, then
//! renamed over it), with every stretch that had ended by then: flush at
//! moments that matter, and a program that panics or exits early afterwards
//! loses no stretch that was flushed. [`TraceFile::create`] creates the file
//! at once, so that a path that cannot be written is an error there.

mod buffers;
mod json;
mod timeline;
mod write;

use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::sync::{Arc, Mutex};
use std::time::Instant;

use self::buffers::{lock, Buffers, Record};
use self::timeline::Timeline;
use crate::collector::{Attributes, Collector, Event};
use crate::field::Field;
use crate::filter::Filter;
use crate::span::Id;
use crate::Metadata;

/// Records spans and events for a trace file; see the [module documentation](self).
pub struct TraceFile {
    shared: Arc<Shared>,
    filter: Filter,
}

/// Writes the trace file when dropped; made by [`TraceFile::create`].
#[must_use = "the trace file is written when the guard is dropped"]
pub struct FlushGuard {
    shared: Arc<Shared>,
}

struct Shared {
    path: PathBuf,
    start: Instant,
    buffers: Buffers,
    timeline: Mutex<Timeline>,
}

impl TraceFile {
    /// A collector that records everything for the file at `path` (a page
    /// if it ends in `.html`, else JSON), and the guard that writes it.
    /// The file is created now, holding an empty trace; an error here is
    /// the error of creating it.
    pub fn create(path: impl AsRef<Path>) -> io::Result<(TraceFile, FlushGuard)> {
        let shared = Arc::new(Shared {
            path: path.as_ref().to_path_buf(),
            start: Instant::now(),
            buffers: Buffers::new(),
            timeline: Mutex::new(Timeline::default()),
        });
        shared.write(&shared.path)?;
        let guard = FlushGuard {
            shared: Arc::clone(&shared),
        };
        Ok((
            TraceFile {
                shared,
                filter: Filter::everything(),
            },
            guard,
        ))
    }

    /// Records only the spans and events that `filter` lets pass.
    pub fn with_filter(mut self, filter: Filter) -> TraceFile {
        self.filter = filter;
        self
    }

    fn now(&self) -> u64 {
        u64::try_from(self.shared.start.elapsed().as_nanos()).unwrap_or(u64::MAX)
    }

    fn push(&self, record: Record) {
        self.shared.buffers.push(record);
    }
}

impl FlushGuard {
    /// Writes the file now with everything recorded so far.
    pub fn flush(&self) -> io::Result<()> {
        self.shared.write(&self.shared.path)
    }

    /// Writes everything recorded so far to another file as well, a page or
    /// JSON by its extension as for [`TraceFile::create`]: one run, both forms.
    pub fn save_as(&self, path: impl AsRef<Path>) -> io::Result<()> {
        self.shared.write(path.as_ref())
    }

    /// Where the file is written.
    pub fn path(&self) -> &Path {
        &self.shared.path
    }
}

impl Drop for FlushGuard {
    fn drop(&mut self) {
        if let Err(error) = self.shared.write(&self.shared.path) {
            eprintln!(
                "logweave: could not write the trace file {}: {error}",
                self.shared.path.display()
            );
        }
    }
}

impl Shared {
    /// Merges the threads' records and writes the whole file at `path` again.
    fn write(&self, path: &Path) -> io::Result<()> {
        let mut timeline = lock(&self.timeline);
        timeline.merge(&self.buffers.threads());
        let process = std::env::current_exe()
            .ok()
            .and_then(|exe| exe.file_stem().map(|s| s.to_string_lossy().into_owned()))
            .unwrap_or_else(|| "process".to_owned());
        let mut text = write::document(&timeline, std::process::id(), &process);
        drop(timeline);
        if is_page(path) {
            text = write::page(&text);
        }
        let mut partial = path.to_path_buf().into_os_string();
        partial.push(".partial");
        let partial = PathBuf::from(partial);
        fs::write(&partial, text)?;
        let renamed = fs::rename(&partial, path);
        if renamed.is_err() {
            let _ = fs::remove_file(&partial);
        }
        renamed
    }
}

/// Whether `path` asks for the timeline page (`.html`, `.htm`).
fn is_page(path: &Path) -> bool {
    match path.extension() {
        Some(e) => e.eq_ignore_ascii_case("html") || e.eq_ignore_ascii_case("htm"),
        None => false,
    }
}

impl Collector for TraceFile {
    fn enabled(&self, metadata: &Metadata) -> bool {
        self.filter.enabled(metadata.target(), metadata.level())
    }

    fn new_span(&self, span: &Attributes<'_>) {
        self.push(Record::NewSpan {
            id: span.id,
            metadata: *span.metadata,
            parent: span.parent.id(),
            fields: span.fields.to_vec(),
        });
    }

    fn record(&self, span: Id, field: &Field) {
        self.push(Record::Recorded {
            id: span,
            field: field.clone(),
        });
    }

    fn follows_from(&self, _span: Id, _cause: Id) {}

    fn event(&self, event: &Event<'_>) {
        let at = self.now();
        self.push(Record::Event {
            metadata: *event.metadata,
            parent: event.parent.id(),
            fields: event.fields.to_vec(),
            message: event.message.map(str::to_owned),
            at,
        });
    }

    fn enter(&self, span: Id) {
        let at = self.now();
        self.push(Record::Enter { id: span, at });
    }

    fn exit(&self, span: Id) {
        let at = self.now();
        self.push(Record::Exit { id: span, at });
    }
}
