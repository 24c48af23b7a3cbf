//! Instrumented functions under the console printer and its filter: a span the filter leaves
//! out is never created, its parameters are not even formatted; and the tour, built and run
//! with `LOGWEAVE` set, prints what the directives let pass.

use std::cell::Cell;
use std::fmt;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::OnceLock;

use logweave::collector;
use logweave::console::ConsolePrinter;
use logweave::filter::Filter;
use logweave_attributes::instrument;

/// Counts how often it is formatted.
struct Counted<'a>(&'a Cell<u32>);

impl fmt::Debug for Counted<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.set(self.0.get() + 1);
        f.write_str("counted")
    }
}

#[instrument(ret)]
fn handle(request: &str, c: Counted<'_>) -> usize {
    db::query(request.len() as u32, c).unwrap_or(0)
}

mod db {
    use super::Counted;
    use logweave_attributes::instrument;

    #[instrument(level = "debug", err(level = "warn"))]
    pub fn query(rows: u32, c: Counted<'_>) -> Result<usize, String> {
        pool(rows).map_err(|rows| format!("{rows} rows is too many"))
    }

    #[instrument(level = "trace", ret)]
    fn pool(rows: u32) -> Result<usize, u32> {
        if rows > 3 {
            Err(rows)
        } else {
            Ok(rows as usize)
        }
    }
}

/// What `handle("ab")` and `handle("abcd")` print under the filter of `directives`, and how
/// often the `Debug` of the recorded parameters ran.
fn run(directives: &str) -> (String, u32) {
    let (filter, errors) = Filter::parse(directives);
    assert!(errors.is_empty(), "{errors:?}");
    let (printer, out) = ConsolePrinter::buffer();
    let formatted = Cell::new(0);
    collector::with_default(printer.with_durations(false).with_filter(filter), || {
        handle("ab", Counted(&formatted));
        handle("abcd", Counted(&formatted));
    });
    (out.contents(), formatted.get())
}

#[test]
fn instrumented_functions_filtered() {
    // (directives, output of both calls, how often a `Counted` was formatted)
    let cases: &[(&str, &str, u32)] = &[
        (
            "trace",
            "\
INFO  handle{request=\"ab\" c=counted}
  DEBUG console::db: query{rows=2 c=counted}
    TRACE console::db: pool{rows=2}
      TRACE console::db: return=Ok(2)
    pool{rows=2} done
  query{rows=2 c=counted} done
  INFO  return=2
handle{request=\"ab\" c=counted} done
INFO  handle{request=\"abcd\" c=counted}
  DEBUG console::db: query{rows=4 c=counted}
    TRACE console::db: pool{rows=4}
      TRACE console::db: return=Err(4)
    pool{rows=4} done
    WARN  console::db: error=4 rows is too many
  query{rows=4 c=counted} done
  INFO  return=0
handle{request=\"abcd\" c=counted} done
",
            4,
        ),
        // The spans of `console::db` are left out: nothing of theirs is formatted, and the
        // error event, which passes, hangs below `handle`.
        (
            "console::db=warn,info",
            "\
INFO  handle{request=\"ab\" c=counted}
  INFO  return=2
handle{request=\"ab\" c=counted} done
INFO  handle{request=\"abcd\" c=counted}
  WARN  console::db: error=4 rows is too many
  INFO  return=0
handle{request=\"abcd\" c=counted} done
",
            2,
        ),
        // The other way round: only the module's spans, at the root.
        (
            "console::db=debug,off",
            "\
DEBUG console::db: query{rows=2 c=counted}
query{rows=2 c=counted} done
DEBUG console::db: query{rows=4 c=counted}
  WARN  console::db: error=4 rows is too many
query{rows=4 c=counted} done
",
            2,
        ),
        ("off", "", 0),
        ("console::d=trace,console::dbx=trace,console=off", "", 0),
    ];
    for &(directives, expected, formatted) in cases {
        let (out, count) = run(directives);
        assert_eq!(out, expected, "{directives:?}");
        assert_eq!(count, formatted, "{directives:?}");
    }
}

// --- The tour ------------------------------------------------------------------------------

/// The tour's binary, built once by cargo in a directory of this test's own.
fn tour() -> &'static Path {
    static BUILT: OnceLock<PathBuf> = OnceLock::new();
    BUILT.get_or_init(|| {
        let target = Path::new(env!("CARGO_TARGET_TMPDIR")).join("tour");
        let out = Command::new(env!("CARGO"))
            .current_dir(env!("CARGO_MANIFEST_DIR"))
            .args(["build", "--offline", "--example", "tour", "--target-dir"])
            .arg(&target)
            .env("CARGO_TERM_COLOR", "never")
            .env_remove("CARGO_TARGET_DIR")
            .output()
            .expect("run cargo");
        assert!(
            out.status.success(),
            "{}",
            String::from_utf8_lossy(&out.stderr)
        );
        target.join("debug").join("examples").join("tour")
    })
}

/// The tour's output with `LOGWEAVE` set to `value` (unset for `None`), durations removed
/// from the closing lines; and its standard error.
fn tour_with(value: Option<&str>) -> (String, String) {
    let mut command = Command::new(tour());
    command.env_remove("NO_COLOR");
    match value {
        Some(value) => command.env("LOGWEAVE", value),
        None => command.env_remove("LOGWEAVE"),
    };
    let out = command.output().expect("run the tour");
    assert!(out.status.success(), "{value:?}");
    let stdout = String::from_utf8_lossy(&out.stdout)
        .lines()
        .map(|line| match line.split_once(" done in ") {
            Some((span, _)) => format!("{span} done\n"),
            None => format!("{line}\n"),
        })
        .collect();
    (stdout, String::from_utf8_lossy(&out.stderr).into_owned())
}

const RECEIPTS: [&str; 3] = [
    "=> order 1: receipt #6811, 2100 cents",
    "=> order 2 failed: order 2 has no titles",
    "=> order 3 failed: payment declined: 3300 cents is over the limit of 3000",
];

#[test]
fn the_tour_filtered_by_logweave() {
    // Unset: DEBUG and less verbose, the tour's own default.
    let (default, stderr) = tour_with(None);
    assert_eq!(stderr, "");
    assert_eq!(tour_with(Some("")).0, default);
    assert_eq!(tour_with(Some("debug")).0, default);
    for line in [
        "INFO  order{id=1 line=\"ada: dune, solaris\"}",
        "    DEBUG price_of{title=\"dune\"}",
        "    INFO  bookshop::payments: charge{customer=\"ada\" cents=2100 limit=3000}",
        "      ERROR bookshop::payments: error=3300 cents is over the limit of 3000",
        "    WARN  error=payment declined: 3300 cents is over the limit of 3000",
    ] {
        assert!(default.lines().any(|l| l == line), "{line}\n{default}");
    }
    assert!(!default.contains("TRACE"), "{default}");

    // TRACE brings in the spans of `normalise`, one per title of the orders.
    let (trace, _) = tour_with(Some("trace"));
    assert_eq!(trace.matches("TRACE normalise{").count(), 5, "{trace}");
    assert_eq!(
        trace
            .lines()
            .filter(|l| !l.contains("normalise"))
            .collect::<Vec<_>>(),
        default.lines().collect::<Vec<_>>()
    );

    // WARN: no span passes; the events that do are printed at the root.
    let (warn, _) = tour_with(Some("warn"));
    assert_eq!(
        warn,
        format!(
            "{}\n\nERROR error=order 2 has no titles\n{}\n\n\
             ERROR bookshop::payments: error=3300 cents is over the limit of 3000\n\
             WARN  error=payment declined: 3300 cents is over the limit of 3000\n{}\n",
            RECEIPTS[0], RECEIPTS[1], RECEIPTS[2]
        )
    );
    assert_eq!(
        tour_with(Some("off")).0,
        format!("{}\n\n{}\n\n{}\n", RECEIPTS[0], RECEIPTS[1], RECEIPTS[2])
    );

    // One target only: the payments, and nothing of the module `tour` (the event in the
    // charge's body has the default target, `tour`).
    let (payments, _) = tour_with(Some("bookshop::payments=info,off"));
    assert_eq!(
        payments,
        format!(
            "INFO  bookshop::payments: charge{{customer=\"ada\" cents=2100 limit=3000}}\n\
             charge{{customer=\"ada\" cents=2100 limit=3000}} done\n{}\n\n{}\n\n\
             INFO  bookshop::payments: charge{{customer=\"cy\" cents=3300 limit=3000}}\n\
             \x20 ERROR bookshop::payments: error=3300 cents is over the limit of 3000\n\
             charge{{customer=\"cy\" cents=3300 limit=3000}} done\n{}\n",
            RECEIPTS[0], RECEIPTS[1], RECEIPTS[2]
        )
    );

    // A bad directive is reported once and left out; the rest applies.
    let (bad, stderr) = tour_with(Some("warn,tour=loud"));
    assert_eq!(bad, warn);
    assert_eq!(
        stderr,
        "logweave: LOGWEAVE: ignoring the directive `tour=loud`: unknown level `loud` \
         (expected off, error, warn, info, debug or trace)\n"
    );
    // Nothing readable at all: the tour's default.
    let (unreadable, stderr) = tour_with(Some("=x"));
    assert_eq!(unreadable, default);
    assert_eq!(stderr.lines().count(), 1, "{stderr}");
}
