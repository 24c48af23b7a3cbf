//! A collector that prints spans and events as an indented tree.
//!
//! Each span is printed when it is created, with its level, its name and
//! its fields, and again when it closes, with how long it lived and how
//! long it was entered ("busy"). Events, recorded fields and follows-from
//! links are printed one level deeper than their span:
//!
//! ```text
//! INFO  handle{id=7 path="/"}
//!   DEBUG app::store: load{key=a}
//!     WARN  app::store: slow disk took_ms=12
//!   load done in 12.4ms (busy 12.1ms)
//!   INFO  return=200
//! handle done in 13.0ms (busy 12.9ms)
//! ```
//!
//! A string recorded as a plain value is printed quoted and escaped, as
//! `Debug` shows a `str` (`path="/"`, `text=""`, `s=" 42 "`); a value
//! recorded with `?` is printed in its `Debug` form, one recorded with `%`
//! in its `Display` form (`key=a`). The target of a span or event is
//! printed before its name or message (`app::store: `) unless it is the
//! module path of the program's binary itself, the default target of code
//! in `main.rs` (the binary's name, `-` read as `_`); [`Targets`] changes
//! that.
//!
//! ```
//! use logweave::console::ConsolePrinter;
//! use logweave::{collector, event, span, Level};
//!
//! let (printer, out) = ConsolePrinter::buffer();
//! collector::with_default(printer.with_durations(false), || {
//!     let handle = span!(Level::INFO, "handle", id = 7, path = "/");
//!     let _in_handle = handle.enter();
//!     let load = span!(target: "app::store", Level::DEBUG, "load", key = %"a");
//!     load.in_scope(|| event!(target: "app::store", Level::WARN, took_ms = 12, "slow disk"));
//! });
//! assert!(out.contents().starts_with(
//!     "INFO  handle{id=7 path=\"/\"}\n  DEBUG app::store: load{key=a}\n    WARN  app::store: slow disk took_ms=12\n"
//! ));
//! ```
//!
//! # Filtering: `LOGWEAVE`
//!
//! [`ConsolePrinter::stdout`] and [`ConsolePrinter::stderr`] read the
//! `LOGWEAVE` environment variable, a list of directives in the syntax of
//! the [`filter`](crate::filter) module, the one Rust programs' loggers
//! know: `LOGWEAVE=info`, `LOGWEAVE=app::db=trace,warn`, `LOGWEAVE=off`.
//! The printer is interested only in the spans and events the filter lets
//! pass, so the others are never created (their fields are not even
//! evaluated). When `LOGWEAVE` is unset or empty, everything passes; a
//! directive that cannot be read is reported once on standard error and
//! left out. [`ConsolePrinter::new`] and [`ConsolePrinter::buffer`] do not
//! read the environment; give them a filter with
//! [`with_filter`](ConsolePrinter::with_filter).
//!
//! ```
//! use logweave::console::ConsolePrinter;
//! use logweave::filter::Filter;
//! use logweave::{collector, event, span, Level};
//!
//! let (filter, _) = Filter::parse("app::db=debug,warn");
//! let (printer, out) = ConsolePrinter::buffer();
//! collector::with_default(printer.with_filter(filter).with_durations(false), || {
//!     let request = span!(target: "app::web", Level::INFO, "request");
//!     assert!(request.is_disabled());
//!     let _in_request = request.enter();
//!     span!(target: "app::db::pool", Level::DEBUG, "query").in_scope(|| {
//!         event!(target: "app::web", Level::INFO, "not printed");
//!         event!(target: "app::web", Level::WARN, "slow");
//!     });
//! });
//! assert_eq!(
//!     out.contents(),
//!     "DEBUG app::db::pool: query\n  WARN  app::web: slow\nquery done\n"
//! );
//! ```
//!
//! Output is coloured when it goes to a terminal (and `NO_COLOR` is not set).
//!
//! ```
//! use logweave::console::ConsolePrinter;
//! use logweave::{collector, event, span, Level};
//!
//! collector::with_default(ConsolePrinter::stderr(), || {
//!     let span = span!(Level::INFO, "tour", step = 1);
//!     let _entered = span.enter();
//!     event!(Level::INFO, "hello");
//! });
//! ```

use std::collections::HashMap;
use std::io::{self, Write};
use std::sync::{Arc, Mutex, MutexGuard};
use std::time::{Duration, Instant};

use crate::collector::{Attributes, Collector, Event};
use crate::field::{Field, FieldValue};
use crate::filter::Filter;
use crate::span::Id;
use crate::terminal;
use crate::{Level, Metadata};

/// Prints an indented span tree to a writer; see the [module documentation](self).
pub struct ConsolePrinter {
    state: Mutex<State>,
    colour: bool,
    durations: bool,
    filter: Filter,
    targets: Targets,
    /// The module path of the program's binary, if it could be told.
    program: Option<String>,
}

/// Which targets the printer shows, before the span's name or the event's message.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub enum Targets {
    /// Every target except the module path of the program's binary (the
    /// root module of `main.rs`): the default.
    #[default]
    Foreign,
    /// Every target.
    All,
    /// No target.
    Hidden,
}

struct State {
    out: Box<dyn Write + Send>,
    spans: HashMap<Id, SpanState>,
}

struct SpanState {
    name: String,
    depth: usize,
    opened: Instant,
    busy: Duration,
    entered: usize,
    entered_at: Option<Instant>,
}

const RESET: &str = "\x1b[0m";
const BOLD: &str = "\x1b[1m";
const DIM: &str = "\x1b[2m";
const ITALIC: &str = "\x1b[3m";

impl ConsolePrinter {
    /// Prints to standard output, coloured when it is a terminal, what the
    /// `LOGWEAVE` environment variable lets pass ([`Filter::from_env`]).
    pub fn stdout() -> ConsolePrinter {
        let colour = terminal::stdout() && std::env::var_os("NO_COLOR").is_none();
        ConsolePrinter::new(io::stdout())
            .with_colour(colour)
            .with_filter(Filter::from_env())
    }

    /// Prints to standard error, coloured when it is a terminal, what the
    /// `LOGWEAVE` environment variable lets pass ([`Filter::from_env`]).
    pub fn stderr() -> ConsolePrinter {
        let colour = terminal::stderr() && std::env::var_os("NO_COLOR").is_none();
        ConsolePrinter::new(io::stderr())
            .with_colour(colour)
            .with_filter(Filter::from_env())
    }

    /// Prints everything to `out`, without colour.
    pub fn new(out: impl Write + Send + 'static) -> ConsolePrinter {
        ConsolePrinter {
            state: Mutex::new(State {
                out: Box::new(out),
                spans: HashMap::new(),
            }),
            colour: false,
            durations: true,
            filter: Filter::everything(),
            targets: Targets::Foreign,
            program: program_module(),
        }
    }

    /// Prints everything into a shared buffer, without colour; read it with [`Buffer::contents`].
    pub fn buffer() -> (ConsolePrinter, Buffer) {
        let buffer = Buffer::default();
        (ConsolePrinter::new(buffer.clone()), buffer)
    }

    /// Turns colour on or off.
    pub fn with_colour(mut self, colour: bool) -> ConsolePrinter {
        self.colour = colour;
        self
    }

    /// Turns the durations of the closing lines on (the default) or off;
    /// without them the output of a run is always the same.
    pub fn with_durations(mut self, durations: bool) -> ConsolePrinter {
        self.durations = durations;
        self
    }

    /// Prints only the spans and events that `filter` lets pass; the others
    /// are not created. Replaces the filter of `LOGWEAVE` that
    /// [`stdout`](ConsolePrinter::stdout) and [`stderr`](ConsolePrinter::stderr) read:
    /// `.with_filter(Filter::from_env_or("debug"))` gives a default of its own.
    pub fn with_filter(mut self, filter: Filter) -> ConsolePrinter {
        self.filter = filter;
        self
    }

    /// Chooses which targets are shown; see [`Targets`].
    pub fn with_targets(mut self, targets: Targets) -> ConsolePrinter {
        self.targets = targets;
        self
    }

    fn lock(&self) -> MutexGuard<'_, State> {
        self.state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    fn paint(&self, style: &str, text: &str) -> String {
        if self.colour {
            format!("{style}{text}{RESET}")
        } else {
            text.to_owned()
        }
    }

    fn level_colour(level: Level) -> &'static str {
        match level {
            Level::ERROR => "\x1b[31m",
            Level::WARN => "\x1b[33m",
            Level::INFO => "\x1b[32m",
            Level::DEBUG => "\x1b[34m",
            _ => "\x1b[35m",
        }
    }

    fn fields(&self, fields: &[Field]) -> String {
        fields
            .iter()
            .filter(|field| !field.value().is_empty())
            .map(|field| self.field(field.name(), field.value()))
            .collect::<Vec<_>>()
            .join(" ")
    }

    fn field(&self, name: &str, value: &FieldValue) -> String {
        let name = self.paint(ITALIC, name);
        if value.is_string() {
            format!("{name}={:?}", value.text())
        } else {
            format!("{name}={}", value.text())
        }
    }

    /// The level, padded to the width of the longest, and the target when
    /// it is shown: `INFO ` or `WARN  app::db:`.
    fn head(&self, metadata: &Metadata) -> String {
        let level = metadata.level();
        let mut head = self.paint(Self::level_colour(level), &format!("{:<5}", level.as_str()));
        let target = metadata.target();
        let shown = match self.targets {
            Targets::All => true,
            Targets::Hidden => false,
            Targets::Foreign => self.program.as_deref() != Some(target),
        };
        if shown && !target.is_empty() {
            head.push(' ');
            head.push_str(&self.paint(DIM, &format!("{target}:")));
        }
        head
    }

    fn depth_below(state: &State, parent: Option<Id>) -> usize {
        parent
            .and_then(|id| state.spans.get(&id))
            .map_or(0, |span| span.depth + 1)
    }
}

/// The module path of the program's binary: its file name without the
/// extension and without the `-<hash>` that cargo gives test binaries, `-`
/// read as `_`, as the compiler names the crate of a binary target.
fn program_module() -> Option<String> {
    let exe = std::env::current_exe().ok()?;
    let stem = exe.file_stem()?.to_str()?;
    let stem = match stem.rsplit_once('-') {
        Some((name, hash))
            if !name.is_empty()
                && hash.len() == 16
                && hash.bytes().all(|b| b.is_ascii_hexdigit()) =>
        {
            name
        }
        _ => stem,
    };
    Some(stem.replace('-', "_"))
}

fn indent(depth: usize) -> String {
    "  ".repeat(depth)
}

fn duration(d: Duration) -> String {
    let micros = d.as_secs_f64() * 1e6;
    if micros < 1_000.0 {
        format!("{micros:.1}µs")
    } else if micros < 1_000_000.0 {
        format!("{:.1}ms", micros / 1_000.0)
    } else {
        format!("{:.2}s", micros / 1_000_000.0)
    }
}

impl Collector for ConsolePrinter {
    fn enabled(&self, metadata: &Metadata) -> bool {
        self.filter.enabled(metadata.target(), metadata.level())
    }

    fn new_span(&self, span: &Attributes<'_>) {
        let mut state = self.lock();
        let depth = Self::depth_below(&state, span.parent.id());
        let fields = self.fields(span.fields);
        let mut line = format!(
            "{}{} {}",
            indent(depth),
            self.head(span.metadata),
            self.paint(BOLD, span.metadata.name())
        );
        if !fields.is_empty() {
            line.push_str(&format!("{{{fields}}}"));
        }
        let _ = writeln!(state.out, "{line}");
        state.spans.insert(
            span.id,
            SpanState {
                name: span.metadata.name().to_owned(),
                depth,
                opened: Instant::now(),
                busy: Duration::ZERO,
                entered: 0,
                entered_at: None,
            },
        );
    }

    fn record(&self, span: Id, field: &Field) {
        let mut state = self.lock();
        let depth = Self::depth_below(&state, Some(span));
        let line = format!(
            "{}{} {}",
            indent(depth),
            self.paint(DIM, "recorded"),
            self.field(field.name(), field.value())
        );
        let _ = writeln!(state.out, "{line}");
    }

    fn follows_from(&self, span: Id, cause: Id) {
        let mut state = self.lock();
        let depth = Self::depth_below(&state, Some(span));
        let cause = state
            .spans
            .get(&cause)
            .map_or_else(|| cause.to_string(), |span| span.name.clone());
        let line = format!(
            "{}{} {cause}",
            indent(depth),
            self.paint(DIM, "follows from")
        );
        let _ = writeln!(state.out, "{line}");
    }

    fn event(&self, event: &Event<'_>) {
        let mut state = self.lock();
        let depth = Self::depth_below(&state, event.parent.id());
        let mut line = format!("{}{}", indent(depth), self.head(event.metadata));
        if let Some(message) = event.message {
            line.push(' ');
            line.push_str(message);
        }
        let fields = self.fields(event.fields);
        if !fields.is_empty() {
            line.push(' ');
            line.push_str(&fields);
        }
        let _ = writeln!(state.out, "{line}");
    }

    fn enter(&self, span: Id) {
        if let Some(span) = self.lock().spans.get_mut(&span) {
            if span.entered == 0 {
                span.entered_at = Some(Instant::now());
            }
            span.entered += 1;
        }
    }

    fn exit(&self, span: Id) {
        if let Some(span) = self.lock().spans.get_mut(&span) {
            span.entered = span.entered.saturating_sub(1);
            if span.entered == 0 {
                if let Some(at) = span.entered_at.take() {
                    span.busy += at.elapsed();
                }
            }
        }
    }

    fn close(&self, span: Id) {
        let mut state = self.lock();
        let closed = match state.spans.remove(&span) {
            Some(closed) => closed,
            None => return,
        };
        let mut line = format!("{}{} done", indent(closed.depth), closed.name);
        if self.durations {
            line.push_str(&format!(
                " in {} (busy {})",
                duration(closed.opened.elapsed()),
                duration(closed.busy)
            ));
        }
        let line = self.paint(DIM, &line);
        let _ = writeln!(state.out, "{line}");
    }
}

/// A shared in-memory output for a [`ConsolePrinter`]; clones share the bytes.
#[derive(Clone, Default, Debug)]
pub struct Buffer(Arc<Mutex<Vec<u8>>>);

impl Buffer {
    /// Everything printed so far.
    pub fn contents(&self) -> String {
        let bytes = self.0.lock().unwrap_or_else(|p| p.into_inner());
        String::from_utf8_lossy(&bytes).into_owned()
    }
}

impl Write for Buffer {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        self.0
            .lock()
            .unwrap_or_else(|p| p.into_inner())
            .extend_from_slice(bytes);
        Ok(bytes.len())
    }

    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}
