//! What the compiler tells about instrumented functions, in small crates built at test time:
//! the macro's errors in an edition-2015 crate, the warning for a `#[track_caller]` function
//! whose body runs in a closure, and type errors in functions that never return.

use std::path::{Path, PathBuf};
use std::process::Output;

mod support;
use support::{errors, rustflags, stderr};

/// A crate of the given edition under the test's temporary directory, depending on this crate
/// and the framework, with `source` as its `src/main.rs`.
fn fixture(name: &str, edition: &str, source: &str) -> PathBuf {
    support::fixture(
        "messages",
        name,
        edition,
        support::OUR_DEPENDENCIES,
        &[("src/main.rs", source)],
    )
}

/// `cargo build` (or `cargo run` for `run`) of a fixture, in build directory `target`.
fn cargo(dir: &Path, command: &str, target: &str, env: &[(&str, &str)]) -> Output {
    support::cargo(dir, command, "messages", target, env)
}

/// The 1-based line and column (in characters) of the `nth` (0-based) occurrence of `needle`
/// in `text`, as `src/main.rs:line:column`.
fn position(text: &str, needle: &str, nth: usize) -> String {
    support::nth_position(text, 0, needle, nth)
}

/// Each warning of the compiler (cargo's own summary left out): its first line and the
/// `file:line:column` of its `-->` line.
fn warnings(stderr: &str) -> Vec<(String, String)> {
    let mut out = Vec::new();
    let mut lines = stderr.lines();
    while let Some(l) = lines.next() {
        if l.starts_with("warning: ") && !l.contains(" generated ") {
            let at = lines
                .by_ref()
                .find_map(|l| l.trim_start().strip_prefix("--> "))
                .unwrap_or("(no location)");
            out.push((l.to_owned(), at.to_owned()));
        }
    }
    out
}

const EDITION_2015_ERRORS: &str = r#"extern crate logweave;
extern crate logweave_attributes;

use logweave_attributes::instrument;

#[instrument(level = "loud", skip_all)]
fn bad_level() {}

#[instrument(name = "a", name = "b")]
fn repeated_name() {}

#[instrument(skip(nope))]
fn skips_nothing(a: u8) {}

#[instrument(ret, err(Display, Display))]
fn bad_event_args() -> Result<u8, String> {
    Ok(1)
}

fn main() {
    bad_level();
    skips_nothing(1);
}
"#;

#[test]
fn edition_2015_crates_get_the_macro_s_own_errors_at_their_tokens() {
    let dir = fixture("errors_2015", "2015", EDITION_2015_ERRORS);
    let out = cargo(&dir, "build", "target", &[]);
    let err = stderr(&out);
    assert!(!out.status.success(), "{err}");
    assert!(!err.contains("cannot find `core`"), "{err}");
    let src = EDITION_2015_ERRORS;
    let mut expected = vec![
        (
            "error: unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \
             \"warn\", or \"error\", or a number 1-5"
                .to_owned(),
            position(src, ", skip_all", 0),
        ),
        (
            "error: expected only a single `name` argument".to_owned(),
            position(src, "name = \"b\"", 0),
        ),
        (
            "error: attempting to skip non-existent parameter".to_owned(),
            position(src, "nope", 0),
        ),
        (
            "error: expected only a single format argument".to_owned(),
            position(src, "Display))", 0),
        ),
    ];
    expected.sort();
    let got = errors(&err);
    assert_eq!(got, expected, "{err}");
}

/// Every shape of a synchronous expansion, in a 2015 crate: nothing in it may start with
/// `::core` (only `::std` and the crate's own `extern crate logweave` exist at the root).
const EDITION_2015_SHAPES: &str = r#"#![deny(warnings)]
extern crate logweave;
extern crate logweave_attributes;

use logweave::testing::capture;
use logweave_attributes::instrument;
use std::panic::Location;

#[derive(Debug)]
struct Point {
    x: i32,
}

impl Point {
    #[instrument(level = "debug", fields(x = self.x), skip(self))]
    fn norm(&self) -> i32 {
        self.x.abs()
    }

    #[instrument(skip(self), ret)]
    fn x_mut(&mut self) -> &mut i32 {
        &mut self.x
    }
}

#[instrument(ret, err(Debug), target = "shapes")]
fn parse(s: &str) -> Result<u8, std::num::ParseIntError> {
    let n: u8 = s.parse()?;
    Ok(n)
}

#[instrument(parent = None, follows_from = Vec::<logweave::Id>::new(), name = "renamed")]
fn causes(#[cfg(any())] hidden: u8, shown: u8) -> u8 {
    shown
}

#[track_caller]
#[instrument(ret)]
fn caller() -> u32 {
    Location::caller().line()
}

#[instrument(err)]
fn never(code: u8) -> ! {
    panic!("{}", code)
}

fn main() {
    let log = capture(|| {
        let mut p = Point { x: -2 };
        assert_eq!(p.norm(), 2);
        *p.x_mut() = 3;
        assert_eq!(parse("7"), Ok(7));
        assert!(parse("x").is_err());
        assert_eq!(causes(4), 4);
        let (got, here) = (caller(), line!());
        assert_eq!(got, here);
        if p.x == 0 {
            never(1);
        }
    });
    print!("{}", log.tree());
}
"#;

#[test]
fn edition_2015_crates_build_every_synchronous_shape() {
    let dir = fixture("shapes_2015", "2015", EDITION_2015_SHAPES);
    let out = cargo(&dir, "run", "target", &[]);
    let err = stderr(&out);
    assert!(out.status.success(), "{err}");
    assert_eq!(warnings(&err), [], "{err}");
    let caller_line = position(EDITION_2015_SHAPES, "(caller(), line!())", 0);
    let caller_line = caller_line.split(':').nth(1).unwrap();
    assert_eq!(
        String::from_utf8_lossy(&out.stdout),
        format!(
            "norm{{x=-2}}\n\
             x_mut\n  INFO return=?-2\n\
             parse{{s=7}}\n  INFO return=?7\n\
             parse{{s=x}}\n  ERROR error=?ParseIntError {{ kind: InvalidDigit }}\n\
             renamed{{shown=4}}\n\
             caller\n  INFO return=?{caller_line}\n"
        )
    );
}

#[test]
fn edition_2015_internal_error_is_the_bridge_s_own() {
    let source = "extern crate logweave;\nextern crate logweave_attributes;\n\
                  use logweave_attributes::instrument;\n\n\
                  #[instrument]\nfn answer() -> u32 {\n    42\n}\n\n\
                  fn main() {\n    assert_eq!(answer(), 42);\n}\n";
    let dir = fixture("internal_error_2015", "2015", source);
    let flags = rustflags("--cfg lw_force_internal_error");
    let out = cargo(
        &dir,
        "build",
        "target-internal-error",
        &[("RUSTFLAGS", &flags)],
    );
    let err = stderr(&out);
    assert!(!out.status.success(), "{err}");
    let expected = (
        "error: logweave_attributes: internal error: exception: failure forced for testing"
            .to_owned(),
        position(source, "#[instrument]", 0),
    );
    assert_eq!(errors(&err), [expected], "{err}");
}

const TRACK_CALLER: &str = r#"use std::num::ParseIntError;
use std::panic::Location;

use logweave_attributes::instrument;

#[track_caller]
#[instrument(err)]
fn parse(s: &str) -> Result<u32, ParseIntError> {
    Ok(s.parse::<u32>()?)
}

#[track_caller]
#[instrument(ret)]
fn early(n: u32) -> u32 {
    if n == 0 {
        return 0;
    }
    Location::caller().line()
}

#[track_caller]
#[instrument(ret)]
fn in_place() -> u32 {
    Location::caller().line()
}

#[track_caller]
#[instrument]
fn without_events() -> u32 {
    Location::caller().line()
}

fn main() {
    let _ = parse("1");
    let _ = early(1);
    let _ = in_place();
    let _ = without_events();
}
"#;

#[test]
fn track_caller_that_cannot_reach_the_body_is_a_warning_at_the_attribute() {
    let dir = fixture("track_caller", "2021", TRACK_CALLER);
    let out = cargo(&dir, "build", "target", &[]);
    let err = stderr(&out);
    assert!(out.status.success(), "{err}");
    let got = warnings(&err);
    let message = "`#[track_caller]` does not reach this function's body: with `ret` or \
                   `err`, a body that can leave early (by `return`, by `?` or through a macro \
                   that might) runs in a closure, and there `Location::caller()` and panics \
                   report locations in this function, not in its caller";
    let expected: Vec<(String, String)> = [("parse", 0), ("early", 1)]
        .iter()
        .map(|(name, nth)| {
            (
                format!(
                    "warning: use of deprecated constant \
                     `{name}::LOGWEAVE_INSTRUMENT_TRACK_CALLER`: {message}"
                ),
                position(TRACK_CALLER, "track_caller]", *nth),
            )
        })
        .collect();
    assert_eq!(got, expected, "{err}");
}

/// Functions that never return, with and without events, whose bodies do not diverge.
const NEVER: &str = r#"#[allow(unused_imports)]
use logweave_attributes::instrument;

#[instrument(ret)]
fn value_instead() -> ! {
    1
}

#[instrument(err)]
fn falls_through(n: u8) -> ! {
    if n > 0 {
        panic!("{}", n);
    }
}

#[instrument]
fn returns_unit() -> ! {
    return;
}

fn main() {}
"#;

#[test]
fn type_errors_in_never_returning_bodies_are_the_compiler_s_own() {
    // The same crate with and without the attribute (its lines kept, commented out) must give
    // the same errors at the same places.
    let plain: String = NEVER
        .lines()
        .map(|l| {
            if l.starts_with("#[instrument") {
                format!("// {l}\n")
            } else {
                format!("{l}\n")
            }
        })
        .collect();
    let with = cargo(&fixture("never", "2021", NEVER), "build", "target", &[]);
    let without = cargo(
        &fixture("never_plain", "2021", &plain),
        "build",
        "target",
        &[],
    );
    let (with_err, without_err) = (stderr(&with), stderr(&without));
    assert!(
        !with.status.success() && !without.status.success(),
        "{with_err}"
    );
    let expected = errors(&without_err);
    assert_eq!(expected.len(), 3, "{without_err}");
    assert_eq!(errors(&with_err), expected, "{with_err}");
}
