//! Where the compiler's carets fall when a type does not fit in generated code: on the user's
//! token, in small crates built at test time, once with the toolchain running the tests and
//! once with nightly when it is installed. A compiler that joins spans (nightly) underlines
//! the whole type or expression; one that does not (stable) underlines its first token.

use std::path::{Path, PathBuf};
use std::process::{Command, Output};

mod support;
use support::stderr;

const GROUP: &str = "carets";

// The compile-fail cases of tests/ui, whose stable output trybuild pins there.
const PARAM_WITHOUT_DEBUG: &str = include_str!("ui/cases/fail/param_without_debug.rs");
const RESULT_EVENTS: &str = include_str!("ui/cases/fail/result_events.rs");
const ERR_WITHOUT_RESULT: &str = include_str!("ui/cases/fail/err_without_result.rs");
const ARGUMENT_VALUES: &str = include_str!("ui/cases/fail/argument_values.rs");

const DEBUG_CONN: &str = "error[E0277]: `Conn` doesn't implement `std::fmt::Debug`";
const DEBUG_T: &str = "error[E0277]: `T` doesn't implement `std::fmt::Debug`";
const DEBUG_OPAQUE: &str = "error[E0277]: `Opaque` doesn't implement `std::fmt::Debug`";
const MISMATCHED: &str = "error[E0308]: mismatched types";

/// One error the compiler must report: its first line, and where it points: at `whole`, the
/// first occurrence of `whole` right after `before` in the fixture. A compiler that joins spans
/// underlines `whole`; one that does not underlines `first`. A macro call and a field access
/// are the compiler's own expressions, spanned whole on both; on stable the call's label is
/// drawn over the first token of the value (`---^^^^^^^`), and the run counts it.
type Caret = (&'static str, &'static str, &'static str, &'static str);

/// Each case: its name, its `src/main.rs`, and its errors as
/// `(message, before, whole, first)`.
const CASES: &[(&str, &str, &[Caret])] = &[
    (
        "param_without_debug",
        PARAM_WITHOUT_DEBUG,
        &[
            (DEBUG_CONN, "fn query(", "conn", "conn"),
            (
                DEBUG_T,
                "fn generic<T, U: std::fmt::Debug>(",
                "first",
                "first",
            ),
            (DEBUG_T, "second: U, ", "third", "third"),
            (DEBUG_CONN, "async fn query_async(id: u8, ", "conn", "conn"),
            (DEBUG_CONN, "fn pair((", "left", "left"),
            (
                "error[E0277]: `NotAValue` cannot be recorded as a plain field value",
                "fn wrapped(",
                "w",
                "w",
            ),
            (
                "error[E0277]: `plain::String` cannot be recorded as a plain field value",
                "fn own_string(",
                "name",
                "name",
            ),
            (
                "error[E0277]: `Pool` doesn't implement `std::fmt::Debug`",
                "fn get(",
                "&self",
                "&",
            ),
        ],
    ),
    (
        "result_events",
        RESULT_EVENTS,
        &[
            (
                DEBUG_OPAQUE,
                "fn ret_without_debug() -> ",
                "Opaque",
                "Opaque",
            ),
            (
                "error[E0277]: `(u8, u8)` doesn't implement `std::fmt::Display`",
                "fn ret_display_of_a_tuple() -> ",
                "(u8, u8)",
                "(",
            ),
            (
                DEBUG_OPAQUE,
                "fn err_without_debug() -> ",
                "Result<u8, Opaque>",
                "Result",
            ),
            (
                "error[E0277]: `NoDisplay` doesn't implement `std::fmt::Display`",
                "fn err_without_display() -> ",
                "Result<u8, NoDisplay>",
                "Result",
            ),
            (
                DEBUG_OPAQUE,
                "async fn async_ret_without_debug() -> ",
                "Opaque",
                "Opaque",
            ),
            (
                DEBUG_OPAQUE,
                "fn call(&self) -> ",
                "std::pin::Pin<Box<dyn std::future::Future<Output = Opaque> + Send + '_>>",
                "std",
            ),
        ],
    ),
    (
        "err_without_result",
        ERR_WITHOUT_RESULT,
        &[
            (MISMATCHED, "fn option() -> ", "Option<u32>", "Option"),
            (MISMATCHED, "fn plain() -> ", "u32", "u32"),
            (
                MISMATCHED,
                "async fn option_async() -> ",
                "Option<u32>",
                "Option",
            ),
        ],
    ),
    (
        "argument_values",
        ARGUMENT_VALUES,
        &[
            (
                "error[E0277]: the trait bound `{integer}: AsId` is not satisfied",
                "parent = ",
                "5",
                "5",
            ),
            (
                "error[E0277]: `{integer}` is not an iterator",
                "follows_from = ",
                "5",
                "5",
            ),
            (
                "error[E0277]: the trait bound `{integer}: AsId` is not satisfied",
                "follows_from = ",
                "[1, 2]",
                "[",
            ),
            (
                "error[E0277]: `Vec<{integer}>` cannot be recorded as a plain field value",
                "fields(v = ",
                "vec![1, 2]",
                "vec![1, 2]",
            ),
            (DEBUG_OPAQUE, "v = ?", "Opaque", "Opaque"),
            (
                "error[E0277]: `Opaque` doesn't implement `std::fmt::Display`",
                "w = %",
                "Opaque",
                "Opaque",
            ),
            (
                "error[E0277]: `std::ops::Range<{integer}>` cannot be recorded as a plain field \
                 value",
                "range = ",
                "0..10",
                "0",
            ),
            (DEBUG_OPAQUE, "fields(?", "h.inner", "h.inner"),
            // A reference to a type that is no plain value: the compiler blames the parameter
            // whose type it is (and labels the field's value as the call).
            (
                "error[E0277]: `Opaque` cannot be recorded as a plain field value",
                "fn field_reference_to_no_plain_value(",
                "c",
                "c",
            ),
            (
                "error[E0277]: `Opaque` cannot be recorded as a plain field value",
                "c: &Opaque, ",
                "m",
                "m",
            ),
        ],
    ),
];

/// The 1-based line and column (in characters) of `text` where it first follows `before` in
/// `source`, as `src/main.rs:line:column`.
fn position(source: &str, before: &str, text: &str) -> String {
    let at = source
        .find(&format!("{before}{text}"))
        .unwrap_or_else(|| panic!("{before}{text} not in fixture"))
        + before.len();
    let line_start = source[..at].rfind('\n').map_or(0, |i| i + 1);
    let line = source[..at].matches('\n').count() + 1;
    let column = source[line_start..at].chars().count() + 1;
    format!("src/main.rs:{line}:{column}")
}

/// Each error of the compiler (cargo's closing summary left out): its first line, the
/// `file:line:column` of its `-->` line, and the width of the run of marks (`^`, and a
/// secondary `-` drawn over it) that starts at that column under the source line shown for
/// it; 0 when no `^` starts there. Sorted.
fn carets(stderr: &str) -> Vec<(String, String, usize)> {
    let lines: Vec<&str> = stderr.lines().collect();
    let mut out = Vec::new();
    for (i, head) in lines.iter().enumerate() {
        if !head.starts_with("error") || head.starts_with("error: could not compile") {
            continue;
        }
        let block = lines[i + 1..]
            .iter()
            .take_while(|l| !l.starts_with("error") && !l.starts_with("warning"));
        let body: Vec<&str> = block.copied().collect();
        let Some((at_index, at)) = body
            .iter()
            .enumerate()
            .find_map(|(j, l)| Some((j, l.trim_start().strip_prefix("--> ")?)))
        else {
            out.push((head.to_string(), "(no location)".to_owned(), 0));
            continue;
        };
        let mut parts = at.rsplitn(3, ':');
        let column: usize = parts.next().and_then(|c| c.parse().ok()).unwrap_or(0);
        let line: usize = parts.next().and_then(|l| l.parse().ok()).unwrap_or(0);
        out.push((
            head.to_string(),
            at.to_owned(),
            marks(&body[at_index..], line, column),
        ));
    }
    out.sort();
    out
}

/// The width of the marks at `column` on the line under source line `line` of a snippet.
fn marks(snippet: &[&str], line: usize, column: usize) -> usize {
    // A snippet's line is `NUMBER | TEXT`, the line of marks under it `       | MARKS`.
    let gutter = |l: &str| l.find('|').map(|bar| (l[..bar].trim().to_owned(), bar));
    let line = line.to_string();
    let Some(pair) = snippet
        .windows(2)
        .find(|pair| gutter(pair[0]).is_some_and(|(n, _)| n == line))
    else {
        return 0;
    };
    match (gutter(pair[0]), gutter(pair[1])) {
        (Some((_, bar)), Some((empty, under))) if empty.is_empty() && under == bar => {
            let run: String = pair[1][bar + 1..]
                .chars()
                .skip(column)
                .take_while(|c| *c == '^' || *c == '-')
                .collect();
            if run.contains('^') {
                run.chars().count()
            } else {
                0
            }
        }
        _ => 0,
    }
}

/// Whether the compiler of this version line joins spans (a nightly or locally built one),
/// and a name for its channel.
fn channel(version: &str) -> (&'static str, bool) {
    let release = version.split_whitespace().nth(1).unwrap_or("");
    if release.ends_with("-nightly") {
        ("nightly", true)
    } else if release.ends_with("-dev") {
        ("dev", true)
    } else if release.contains("-beta") {
        ("beta", false)
    } else {
        ("stable", false)
    }
}

/// `COMMAND --version` of a rustc, its first line.
fn version(mut rustc: Command) -> String {
    let out = rustc
        .arg("--version")
        .output()
        .expect("run rustc --version");
    assert!(out.status.success(), "{}", stderr(&out));
    String::from_utf8_lossy(&out.stdout).trim().to_owned()
}

/// The rustc that the cargo running these tests compiles with: `RUSTC` when set, else the one
/// next to that cargo, else `rustc` on the path.
fn running_rustc() -> Command {
    if let Some(rustc) = std::env::var_os("RUSTC") {
        return Command::new(rustc);
    }
    let beside: PathBuf = Path::new(env!("CARGO")).with_file_name("rustc");
    if beside.is_file() {
        Command::new(beside)
    } else {
        Command::new("rustc")
    }
}

/// Builds every case with `build` (given the fixture's directory) and checks each error's
/// message, position and the width of its marks, for a compiler that joins spans or not; the
/// fixtures are named after `channel`.
fn check(channel: &str, joins: bool, build: impl Fn(&Path) -> Output) {
    for (name, source, expected) in CASES {
        let crate_name = format!("{name}_{channel}");
        let dir = support::fixture(
            GROUP,
            &crate_name,
            "2021",
            support::OUR_DEPENDENCIES,
            &[("src/main.rs", source)],
        );
        let out = build(&dir);
        let err = stderr(&out);
        assert!(!out.status.success(), "{name} on {channel}: {err}");
        let mut want: Vec<(String, String, usize)> = expected
            .iter()
            .map(|(message, before, whole, first)| {
                let underlined = if joins { whole } else { first };
                (
                    (*message).to_owned(),
                    position(source, before, whole),
                    underlined.chars().count(),
                )
            })
            .collect();
        want.sort();
        assert_eq!(carets(&err), want, "{name} on {channel}: {err}");
    }
}

#[test]
fn carets_with_the_running_toolchain() {
    let version = version(running_rustc());
    let (name, joins) = channel(&version);
    eprintln!("the running toolchain: {version}");
    check(name, joins, |dir| {
        support::cargo(dir, "build", GROUP, &format!("target-{name}"), &[])
    });
}

#[test]
fn carets_with_nightly() {
    let running = version(running_rustc());
    if channel(&running).0 == "nightly" {
        eprintln!("the running toolchain is nightly ({running}): checked by the other test");
        return;
    }
    let listed = Command::new("rustup").args(["toolchain", "list"]).output();
    let Ok(listed) = listed else {
        eprintln!("no rustup: the nightly half is not run");
        return;
    };
    let have = String::from_utf8_lossy(&listed.stdout)
        .lines()
        .any(|l| l.starts_with("nightly"));
    if !listed.status.success() || !have {
        eprintln!("no nightly toolchain installed: the nightly half is not run");
        return;
    }
    let launcher = ["rustup", "run", "nightly"];
    let mut rustc = Command::new(launcher[0]);
    rustc.args(&launcher[1..]).arg("rustc");
    let version = version(rustc);
    let (name, joins) = channel(&version);
    assert_eq!(name, "nightly", "{version}");
    eprintln!("nightly: {version}");
    check(name, joins, |dir| {
        support::cargo_through(&launcher, dir, "build", GROUP, "target-nightly", &[])
    });
}
