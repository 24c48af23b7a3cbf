//! A collector that prints spans and events as an indented tree.
//!
//! Each span is printed when it is created, with its level, its name and
//! its fields, and again when it closes: the closing line repeats the name
//! and the fields as the opening line showed them, and tells how long the
//! span lived and how long it was entered ("busy"). Events, recorded fields
//! and follows-from links are printed one level deeper than their span:
//!
//! ```text
//! INFO  handle{id=7 path="/"}
//!   DEBUG app::store: load{key=a}
//!     WARN  app::store: slow disk took_ms=12
//!   load{key=a} done in 12.4ms (busy 12.1ms)
//!   INFO  return=200
//! handle{id=7 path="/"} done in 13.0ms (busy 12.9ms)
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
//! assert_eq!(
//!     out.contents(),
//!     "INFO  handle{id=7 path=\"/\"}\n  DEBUG app::store: load{key=a}\n    WARN  app::store: slow disk took_ms=12\n  load{key=a} done\nhandle{id=7 path=\"/\"} done\n"
//! );
//! ```
//!
//! # Threads and times
//!
//! Every thread prints into the same tree as its spans and events happen,
//! a span's children below it. When several threads print at the same time
//! their lines interleave, and two threads that run the same span with the
//! same fields print the same lines; two options tell them apart, and both
//! are off by default, so that the tree of a program that prints from one
//! thread stays as short as above:
//!
//! - [`with_thread_names(true)`](ConsolePrinter::with_thread_names) begins
//!   each line with the name of the thread that printed it, or its id
//!   (`ThreadId(3)`) when it has no name;
//! - [`with_timestamps(true)`](ConsolePrinter::with_timestamps) begins each
//!   line with the time it was printed, in UTC with microseconds, as
//!   RFC 3339 writes it: `2024-02-29T13:05:09.000042Z`.
//!
//! ```text
//! 2024-02-29T13:05:09.000042Z worker-1 DEBUG inner{i=0}
//! 2024-02-29T13:05:09.000051Z worker-2 DEBUG inner{i=0}
//! 2024-02-29T13:05:09.000107Z worker-1 inner{i=0} done in 65.0µs (busy 60.2µs)
//! 2024-02-29T13:05:09.000110Z worker-2 inner{i=0} done in 59.1µs (busy 55.0µs)
//! ```
//!
//! To have one printer serve every thread, install it for the whole process
//! with [`set_global_default`](crate::collector::set_global_default);
//! [`with_default`](crate::collector::with_default) and
//! [`set_default`](crate::collector::set_default) install it for the
//! current thread only.
//!
//! ```
//! use logweave::console::ConsolePrinter;
//! use logweave::{collector, event, Level};
//!
//! let printer = ConsolePrinter::stderr().with_thread_names(true).with_timestamps(true);
//! collector::set_global_default(printer).expect("no collector was installed before");
//! std::thread::Builder::new()
//!     .name("worker".into())
//!     .spawn(|| event!(Level::INFO, "printed from the worker"))
//!     .unwrap()
//!     .join()
//!     .unwrap();
//! ```
//!
//! # Filtering: `LOGWEAVE`
//!
//! [`ConsolePrinter::stdout`] and [`ConsolePrinter::stderr`] read the
//! `LOGWEAVE` environment variable, a list of directives in the syntax of
//! the [`filter`](crate::filter) module, the one Rust programs' loggers
//! know: `LOGWEAVE=debug`, `LOGWEAVE=app::db=trace,warn`, `LOGWEAVE=off`.
//! The printer is interested only in the spans and events the filter lets
//! pass, so the others are never created (their fields are not even
//! evaluated). When `LOGWEAVE` is unset or empty, `INFO` and the more
//! severe levels pass (`WARN` and `ERROR`), `DEBUG` and `TRACE` do not; a
//! directive that cannot be read is reported once on standard error and
//! left out. A program gives a default of its own with
//! `.with_filter(Filter::from_env_or("debug"))`. [`ConsolePrinter::new`]
//! and [`ConsolePrinter::buffer`] do not read the environment and print
//! everything; give them a filter with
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
//! # Colour
//!
//! [`stdout`](ConsolePrinter::stdout) and [`stderr`](ConsolePrinter::stderr)
//! colour their output when it goes to a terminal, unless the `NO_COLOR`
//! environment variable is set to something other than the empty string;
//! [`with_colour`](ConsolePrinter::with_colour) decides otherwise.
//!
//! # Defaults
//!
//! | Option | [`stdout`](ConsolePrinter::stdout), [`stderr`](ConsolePrinter::stderr) | [`new`](ConsolePrinter::new), [`buffer`](ConsolePrinter::buffer) |
//! | --- | --- | --- |
//! | [`with_filter`](ConsolePrinter::with_filter) | `LOGWEAVE`, else `INFO` and more severe | everything |
//! | [`with_colour`](ConsolePrinter::with_colour) | on a terminal without `NO_COLOR` | off |
//! | [`with_durations`](ConsolePrinter::with_durations) | on | on |
//! | [`with_thread_names`](ConsolePrinter::with_thread_names) | off | off |
//! | [`with_timestamps`](ConsolePrinter::with_timestamps) | off | off |
//! | [`with_targets`](ConsolePrinter::with_targets) | [`Targets::Foreign`] | [`Targets::Foreign`] |

mod timestamp;

use std::collections::HashMap;
use std::ffi::OsStr;
use std::io::{self, Write};
use std::sync::{Arc, Mutex, MutexGuard};
use std::time::{Duration, Instant, SystemTime};

use crate::collector::{Attributes, Collector, Event};
use crate::field::{Field, FieldValue};
use crate::filter::Filter;
use crate::formatting;
use crate::span::Id;
use crate::terminal;
use crate::{Level, Metadata};

/// Prints an indented span tree to a writer; see the [module documentation](self).
pub struct ConsolePrinter {
    state: Mutex<State>,
    colour: bool,
    durations: bool,
    thread_names: bool,
    timestamps: bool,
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
    /// The name and the fields as the opening line showed them, without
    /// colour: `load{key=a}`. The closing line and follows-from links repeat it.
    label: String,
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
    /// Prints to standard output what the `LOGWEAVE` environment variable
    /// lets pass ([`Filter::from_env`]: `INFO` and more severe when it is
    /// unset), coloured when it is a terminal and `NO_COLOR` is unset or
    /// empty. See the [defaults](self#defaults).
    pub fn stdout() -> ConsolePrinter {
        let colour = colour_wanted(terminal::stdout(), std::env::var_os("NO_COLOR").as_deref());
        ConsolePrinter::new(io::stdout())
            .with_colour(colour)
            .with_filter(Filter::from_env())
    }

    /// Prints to standard error what the `LOGWEAVE` environment variable
    /// lets pass ([`Filter::from_env`]: `INFO` and more severe when it is
    /// unset), coloured when it is a terminal and `NO_COLOR` is unset or
    /// empty: the printer of a program whose own output goes to standard
    /// output. See the [defaults](self#defaults).
    pub fn stderr() -> ConsolePrinter {
        let colour = colour_wanted(terminal::stderr(), std::env::var_os("NO_COLOR").as_deref());
        ConsolePrinter::new(io::stderr())
            .with_colour(colour)
            .with_filter(Filter::from_env())
    }

    /// Prints everything to `out`, without colour, with durations, without
    /// thread names and timestamps. `out` may be instrumented: the spans and
    /// events it would create while the printer writes to it are left out.
    pub fn new(out: impl Write + Send + 'static) -> ConsolePrinter {
        ConsolePrinter {
            state: Mutex::new(State {
                out: Box::new(out),
                spans: HashMap::new(),
            }),
            colour: false,
            durations: true,
            thread_names: false,
            timestamps: false,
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

    /// Begins each line with the name of the thread that printed it, or with
    /// its id (`ThreadId(3)`) when it has no name; off by default. Threads
    /// that print at the same time interleave their lines: with the names,
    /// each thread's part of the tree can be read on its own.
    ///
    /// ```
    /// use logweave::console::ConsolePrinter;
    /// use logweave::{collector, span, Level};
    ///
    /// let (printer, out) = ConsolePrinter::buffer();
    /// let printer = printer.with_thread_names(true).with_durations(false);
    /// std::thread::Builder::new()
    ///     .name("worker".into())
    ///     .spawn(|| collector::with_default(printer, || drop(span!(Level::INFO, "job", n = 1))))
    ///     .unwrap()
    ///     .join()
    ///     .unwrap();
    /// assert_eq!(out.contents(), "worker INFO  job{n=1}\nworker job{n=1} done\n");
    /// ```
    pub fn with_thread_names(mut self, thread_names: bool) -> ConsolePrinter {
        self.thread_names = thread_names;
        self
    }

    /// Begins each line with the time it was printed, in UTC with
    /// microseconds as RFC 3339 writes it (`2024-02-29T13:05:09.000042Z`),
    /// before the thread's name when that is shown too; off by default. The
    /// time is the system clock's, read as the line is printed, so the lines
    /// of several threads are printed in the order of their times (unless
    /// the clock is set back).
    pub fn with_timestamps(mut self, timestamps: bool) -> ConsolePrinter {
        self.timestamps = timestamps;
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

    /// The fields that have a value, `a=1 b="x"`, their names in italics when `colour`.
    fn fields(&self, fields: &[Field], colour: bool) -> String {
        fields
            .iter()
            .filter(|field| !field.value().is_empty())
            .map(|field| self.field(field.name(), field.value(), colour))
            .collect::<Vec<_>>()
            .join(" ")
    }

    fn field(&self, name: &str, value: &FieldValue, colour: bool) -> String {
        let name = if colour {
            self.paint(ITALIC, name)
        } else {
            name.to_owned()
        };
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

    /// Writes one line, after the timestamp and the thread's name when they
    /// are shown. Called with the state locked, so that the lines of threads
    /// printing at the same time come out whole and in the order of their
    /// timestamps.
    fn print(&self, state: &mut State, line: &str) {
        let mut prefix = String::new();
        if self.timestamps {
            prefix.push_str(&self.paint(DIM, &timestamp::rfc3339(SystemTime::now())));
            prefix.push(' ');
        }
        if self.thread_names {
            prefix.push_str(&self.paint(DIM, &thread_label()));
            prefix.push(' ');
        }
        // Marked like a value's formatting: an instrumented writer creates
        // no span while the printer holds its lock.
        formatting::run(|| {
            let _ = writeln!(state.out, "{prefix}{line}");
        });
    }
}

/// Whether to colour output to a terminal (`terminal`) or elsewhere, given
/// the value of `NO_COLOR`: on a terminal, unless `NO_COLOR` is set to
/// something other than the empty string.
fn colour_wanted(terminal: bool, no_color: Option<&OsStr>) -> bool {
    terminal && !matches!(no_color, Some(value) if !value.is_empty())
}

/// The current thread's name, else its id (`ThreadId(3)`); looked up once
/// per thread.
fn thread_label() -> String {
    thread_local! {
        static LABEL: String = {
            let thread = std::thread::current();
            match thread.name() {
                Some(name) => name.to_owned(),
                None => format!("{:?}", thread.id()),
            }
        };
    }
    // While the thread's locals are being destroyed (a span closed by one of them).
    LABEL
        .try_with(String::clone)
        .unwrap_or_else(|_| String::from("<exiting thread>"))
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

/// Writes one line out. The writer is the program's code, and may be instrumented: what it
/// creates meanwhile is left out, as for the code that formats a value (it would come back
/// to this printer while it holds its lock).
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
        let name = span.metadata.name();
        let mut label = name.to_owned();
        let mut line = format!("{} {}", self.head(span.metadata), self.paint(BOLD, name));
        let fields = self.fields(span.fields, false);
        if !fields.is_empty() {
            label.push_str(&format!("{{{fields}}}"));
            let fields = if self.colour {
                self.fields(span.fields, true)
            } else {
                fields
            };
            line.push_str(&format!("{{{fields}}}"));
        }
        let mut state = self.lock();
        let depth = Self::depth_below(&state, span.parent.id());
        self.print(&mut state, &format!("{}{line}", indent(depth)));
        state.spans.insert(
            span.id,
            SpanState {
                label,
                depth,
                opened: Instant::now(),
                busy: Duration::ZERO,
                entered: 0,
                entered_at: None,
            },
        );
    }

    fn record(&self, span: Id, field: &Field) {
        let line = format!(
            "{} {}",
            self.paint(DIM, "recorded"),
            self.field(field.name(), field.value(), self.colour)
        );
        let mut state = self.lock();
        let depth = Self::depth_below(&state, Some(span));
        self.print(&mut state, &format!("{}{line}", indent(depth)));
    }

    fn follows_from(&self, span: Id, cause: Id) {
        let mut state = self.lock();
        let depth = Self::depth_below(&state, Some(span));
        let cause = state
            .spans
            .get(&cause)
            .map_or_else(|| cause.to_string(), |span| span.label.clone());
        let line = format!(
            "{}{} {cause}",
            indent(depth),
            self.paint(DIM, "follows from")
        );
        self.print(&mut state, &line);
    }

    fn event(&self, event: &Event<'_>) {
        let mut line = self.head(event.metadata);
        if let Some(message) = event.message {
            line.push(' ');
            line.push_str(message);
        }
        let fields = self.fields(event.fields, self.colour);
        if !fields.is_empty() {
            line.push(' ');
            line.push_str(&fields);
        }
        let mut state = self.lock();
        let depth = Self::depth_below(&state, event.parent.id());
        self.print(&mut state, &format!("{}{line}", indent(depth)));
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
        let mut line = format!("{} done", closed.label);
        if self.durations {
            line.push_str(&format!(
                " in {} (busy {})",
                duration(closed.opened.elapsed()),
                duration(closed.busy)
            ));
        }
        let line = format!("{}{}", indent(closed.depth), self.paint(DIM, &line));
        self.print(&mut state, &line);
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

#[cfg(test)]
mod tests {
    use super::colour_wanted;
    use std::ffi::OsStr;

    #[test]
    fn no_color_turns_colour_off_only_when_set_and_not_empty() {
        // (a terminal, NO_COLOR, coloured)
        let cases: &[(bool, Option<&str>, bool)] = &[
            (true, None, true),
            (true, Some(""), true),
            (true, Some("1"), false),
            (true, Some("0"), false), // any value that is not empty
            (true, Some(" "), false),
            (false, None, false),
            (false, Some(""), false),
            (false, Some("1"), false),
        ];
        for &(terminal, no_color, coloured) in cases {
            assert_eq!(
                colour_wanted(terminal, no_color.map(OsStr::new)),
                coloured,
                "terminal {terminal}, NO_COLOR {no_color:?}"
            );
        }
    }
}
