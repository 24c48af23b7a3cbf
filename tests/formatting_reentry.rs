//! Formatting a recorded value that calls instrumented code: the receiver's `Debug` calling an
//! instrumented method of its own type (directly, through `Deref::deref` or through
//! `AsRef::as_ref`), a `Display` doing the same, and a returned value whose `Debug` calls the
//! function that returned it. Under a collector, each span's fields (or the `ret` event's)
//! would format a value whose formatting creates the same span again, until the stack is gone.
//! The spans and events that the formatting code creates are left out instead: every shape
//! records the outer span, once, with the value as its formatting gives it.
//!
//! The console printer's writer may be instrumented as well: what it creates while the printer
//! writes a line is left out too (it would come back to the printer, which holds its lock).
//!
//! A regression overflows the stack, which aborts the whole process, or hangs, so each shape
//! runs in a child process, given a time limit: this test binary run again with the shape's
//! name in `LW_REENTRY_CASE`.

use std::fmt;
use std::io;
use std::ops::Deref;
use std::process::{Command, Stdio};
use std::sync::{Arc, Mutex};
use std::thread;
use std::time::{Duration, Instant};

use logweave::collector;
use logweave::console::{ConsolePrinter, Targets};
use logweave_attributes::instrument;

// --- The shapes ----------------------------------------------------------------------------

/// The shape of a lazily initialised cell: its `Debug` asks an instrumented method.
struct Once {
    state: u8,
}

impl Once {
    #[instrument]
    fn state(&self) -> u8 {
        self.state
    }
}

impl fmt::Debug for Once {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Once")
            .field("state", &self.state())
            .finish()
    }
}

#[derive(Debug)]
struct Inner {
    n: u8,
}

/// A smart pointer whose `Debug` shows its target, reached through its instrumented `deref`.
struct Handle(Inner);

#[instrument]
impl Deref for Handle {
    type Target = Inner;

    fn deref(&self) -> &Inner {
        &self.0
    }
}

impl fmt::Debug for Handle {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("Handle").field(&**self).finish()
    }
}

/// A string newtype whose `Debug` goes through its instrumented `as_ref`.
struct Name(String);

#[instrument]
impl AsRef<str> for Name {
    fn as_ref(&self) -> &str {
        &self.0
    }
}

impl fmt::Debug for Name {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("Name").field(&self.as_ref()).finish()
    }
}

/// A `Display` that calls an instrumented method which records the receiver through `Display`.
struct Temperature {
    tenths: i16,
}

impl Temperature {
    #[instrument(skip(self), fields(shown = %self))]
    fn degrees(&self) -> i16 {
        self.tenths / 10
    }
}

impl fmt::Display for Temperature {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{}°", self.degrees())
    }
}

/// A returned value whose `Debug` calls the function that returned it, which reports its
/// returned value with `ret`: the recursion goes through the event, not through a span field.
struct Tick(u8);

#[instrument(ret)]
fn tick(n: u8) -> Tick {
    Tick(n.wrapping_add(1))
}

impl fmt::Debug for Tick {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Tick({}, next {})", self.0, tick(self.0).0)
    }
}

/// A writer whose `write` is instrumented, as in a program where every function is.
#[derive(Clone, Default)]
struct Written(Arc<Mutex<Vec<u8>>>);

#[instrument(skip_all)]
impl io::Write for Written {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        self.0.lock().unwrap().extend_from_slice(bytes);
        Ok(bytes.len())
    }

    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

// --- The cases -----------------------------------------------------------------------------

/// A shape, run once, and what the test collector's tree and the console printer show of it.
struct Case {
    name: &'static str,
    run: fn(),
    tree: &'static str,
    console: &'static str,
}

const CASES: &[Case] = &[
    Case {
        name: "method",
        run: || assert_eq!(Once { state: 7 }.state(), 7),
        tree: "state{self=?Once { state: 7 }}\n",
        console: "INFO  state{self=Once { state: 7 }}\nstate{self=Once { state: 7 }} done\n",
    },
    Case {
        name: "deref",
        run: || assert_eq!(Handle(Inner { n: 3 }).n, 3),
        tree: "deref{self=?Handle(Inner { n: 3 })}\n",
        console:
            "INFO  deref{self=Handle(Inner { n: 3 })}\nderef{self=Handle(Inner { n: 3 })} done\n",
    },
    Case {
        name: "as_ref",
        run: || assert_eq!(Name("ada".to_owned()).as_ref(), "ada"),
        tree: "as_ref{self=?Name(\"ada\")}\n",
        console: "INFO  as_ref{self=Name(\"ada\")}\nas_ref{self=Name(\"ada\")} done\n",
    },
    Case {
        name: "display",
        run: || assert_eq!(Temperature { tenths: 215 }.degrees(), 21),
        tree: "degrees{shown=%21°}\n",
        console: "INFO  degrees{shown=21°}\ndegrees{shown=21°} done\n",
    },
    Case {
        name: "return event",
        run: || assert_eq!(tick(1).0, 2),
        tree: "tick{n=1}\n  INFO return=?Tick(2, next 3)\n",
        console: "INFO  tick{n=1}\n  INFO  return=Tick(2, next 3)\ntick{n=1} done\n",
    },
];

/// Runs a shape under a collector and shows what the collector recorded.
type Show = fn(fn()) -> String;

/// A collector by name, how it shows a run, and which of a case's texts it shows.
struct Collector {
    name: &'static str,
    show: Show,
    expected: fn(&Case) -> &'static str,
}

const COLLECTORS: &[Collector] = &[
    Collector {
        name: "test collector",
        show: |run| logweave::testing::capture(run).tree(),
        expected: |case| case.tree,
    },
    Collector {
        name: "console printer",
        show: |run| {
            let (printer, out) = ConsolePrinter::buffer();
            collector::with_default(quiet(printer), run);
            out.contents()
        },
        expected: |case| case.console,
    },
    Collector {
        name: "console printer to an instrumented writer",
        show: |run| {
            let out = Written::default();
            collector::with_default(quiet(ConsolePrinter::new(out.clone())), run);
            let bytes = out.0.lock().unwrap();
            String::from_utf8_lossy(&bytes).into_owned()
        },
        expected: |case| case.console,
    },
];

/// The printer without what changes from run to run or from binary to binary.
fn quiet(printer: ConsolePrinter) -> ConsolePrinter {
    printer.with_durations(false).with_targets(Targets::Hidden)
}

const CASE_VARIABLE: &str = "LW_REENTRY_CASE";
const THIS_TEST: &str = "formatting_that_calls_instrumented_code_records_the_outer_span";
const BEGIN: &str = "--- output\n";
const END: &str = "--- end\n";
/// Far more than a child needs (milliseconds); a child still running then is hanging.
const LIMIT: Duration = Duration::from_secs(60);

/// Runs the case named `case/collector` here and prints what the collector recorded.
fn run_in_child(which: &str) {
    let (case, collector) = which.split_once('/').expect("CASE/COLLECTOR");
    let case = CASES.iter().find(|c| c.name == case).expect("a known case");
    let collector = COLLECTORS
        .iter()
        .find(|c| c.name == collector)
        .expect("a known collector");
    print!("{BEGIN}{}{END}", (collector.show)(case.run));
}

/// Runs `case` under `collector` in a child process: what it showed, or why it showed nothing.
fn child(case: &Case, collector: &Collector) -> Result<String, String> {
    let mut child = Command::new(std::env::current_exe().unwrap())
        .args(["--exact", THIS_TEST, "--nocapture", "--test-threads=1"])
        .env(CASE_VARIABLE, format!("{}/{}", case.name, collector.name))
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap();
    let started = Instant::now();
    let mut hung = false;
    while child.try_wait().unwrap().is_none() {
        if started.elapsed() > LIMIT {
            hung = true;
            child.kill().unwrap();
            break;
        }
        thread::sleep(Duration::from_millis(5));
    }
    let out = child.wait_with_output().unwrap();
    let stdout = String::from_utf8_lossy(&out.stdout);
    let stderr = String::from_utf8_lossy(&out.stderr);
    if hung {
        return Err(format!("still running after {LIMIT:?}"));
    }
    if !out.status.success() {
        let cause = stderr
            .lines()
            .find(|l| l.contains("overflowed its stack") || l.contains("panicked"))
            .unwrap_or("");
        return Err(format!("{}, {cause}", out.status));
    }
    stdout
        .split_once(BEGIN)
        .and_then(|(_, rest)| rest.split_once(END))
        .map(|(shown, _)| shown.to_owned())
        .ok_or_else(|| format!("no output: {stdout:?}"))
}

#[test]
fn formatting_that_calls_instrumented_code_records_the_outer_span() {
    if let Ok(which) = std::env::var(CASE_VARIABLE) {
        run_in_child(&which);
        return;
    }
    let mut failures = Vec::new();
    for case in CASES {
        for collector in COLLECTORS {
            let expected = (collector.expected)(case);
            match child(case, collector) {
                Ok(shown) if shown == expected => {}
                Ok(shown) => failures.push(format!(
                    "{} under the {}:\n  expected {expected:?}\n  shown    {shown:?}",
                    case.name, collector.name
                )),
                Err(why) => {
                    failures.push(format!("{} under the {}: {why}", case.name, collector.name))
                }
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
