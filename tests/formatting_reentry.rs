//! Formatting a recorded value that calls instrumented code: the receiver's `Debug` calling an
//! instrumented method of its own type (directly, through `Deref::deref` or through
//! `AsRef::as_ref`), a `Display` doing the same, and a returned value whose `Debug` calls the
//! function that returned it. Under a collector, each span's fields (or the `ret` event's)
//! would format a value whose formatting creates the same span again, until the stack is gone.
//! The spans and events that the formatting code creates are left out instead: every shape
//! records the outer span, once, with the value as its formatting gives it.
//!
//! A regression overflows the stack, which aborts the whole process, so each shape runs in a
//! child process: this test binary run again with the shape's name in `LW_REENTRY_CASE`.

use std::fmt;
use std::ops::Deref;
use std::process::Command;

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
        f.debug_struct("Once").field("state", &self.state()).finish()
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
        console: "INFO  state{self=Once { state: 7 }}\nstate done\n",
    },
    Case {
        name: "deref",
        run: || assert_eq!(Handle(Inner { n: 3 }).n, 3),
        tree: "deref{self=?Handle(Inner { n: 3 })}\n",
        console: "INFO  deref{self=Handle(Inner { n: 3 })}\nderef done\n",
    },
    Case {
        name: "as_ref",
        run: || assert_eq!(Name("ada".to_owned()).as_ref(), "ada"),
        tree: "as_ref{self=?Name(\"ada\")}\n",
        console: "INFO  as_ref{self=Name(\"ada\")}\nas_ref done\n",
    },
    Case {
        name: "display",
        run: || assert_eq!(Temperature { tenths: 215 }.degrees(), 21),
        tree: "degrees{shown=%21°}\n",
        console: "INFO  degrees{shown=21°}\ndegrees done\n",
    },
    Case {
        name: "return event",
        run: || assert_eq!(tick(1).0, 2),
        tree: "tick{n=1}\n  INFO return=?Tick(2, next 3)\n",
        console: "INFO  tick{n=1}\n  INFO  return=Tick(2, next 3)\ntick done\n",
    },
];

/// Runs a shape under a collector and shows what the collector recorded.
type Show = fn(fn()) -> String;

/// The two collectors, by name.
const COLLECTORS: &[(&str, Show)] = &[
    ("test collector", |run| logweave::testing::capture(run).tree()),
    ("console printer", |run| {
        let (printer, out) = ConsolePrinter::buffer();
        let printer = printer.with_durations(false).with_targets(Targets::Hidden);
        collector::with_default(printer, run);
        out.contents()
    }),
];

const CASE_VARIABLE: &str = "LW_REENTRY_CASE";
const BEGIN: &str = "--- output\n";
const END: &str = "--- end\n";

/// Runs the case named `case/collector` here and prints what the collector recorded.
fn run_in_child(which: &str) {
    let (case, collector) = which.split_once('/').expect("CASE/COLLECTOR");
    let case = CASES.iter().find(|c| c.name == case).expect("a known case");
    let &(_, show) = COLLECTORS
        .iter()
        .find(|(name, _)| *name == collector)
        .expect("a known collector");
    print!("{BEGIN}{}{END}", show(case.run));
}

#[test]
fn formatting_that_calls_instrumented_code_records_the_outer_span() {
    if let Ok(which) = std::env::var(CASE_VARIABLE) {
        run_in_child(&which);
        return;
    }
    let this = std::env::current_exe().unwrap();
    let mut failures = Vec::new();
    for case in CASES {
        for (&(collector, _), expected) in COLLECTORS.iter().zip([case.tree, case.console]) {
            let out = Command::new(&this)
                .args([
                    "--exact",
                    "formatting_that_calls_instrumented_code_records_the_outer_span",
                    "--nocapture",
                    "--test-threads=1",
                ])
                .env(CASE_VARIABLE, format!("{}/{collector}", case.name))
                .output()
                .unwrap();
            let stdout = String::from_utf8_lossy(&out.stdout);
            let stderr = String::from_utf8_lossy(&out.stderr);
            let shown = stdout
                .split_once(BEGIN)
                .and_then(|(_, rest)| rest.split_once(END))
                .map(|(shown, _)| shown);
            if !out.status.success() || shown != Some(expected) {
                let cause = stderr
                    .lines()
                    .find(|l| l.contains("overflowed its stack") || l.contains("panicked"))
                    .unwrap_or("");
                failures.push(format!(
                    "{} under the {collector}: {}, {cause}\n  expected {expected:?}\n  shown    {shown:?}",
                    case.name, out.status
                ));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
