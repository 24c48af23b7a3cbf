//! Two options of the build, through the compiler: `crate = path` for a crate that reaches the
//! framework only through another crate's re-export, and the `enabled` feature switched off.

use std::path::{Path, PathBuf};
use std::process::Output;

mod support;
use support::{errors, stderr};

const FACADE: &str = "pub use logweave;\n";

/// A crate under the test's temporary directory; `deps` are its `[dependencies]` lines, where
/// `{here}` stands for this repository.
fn fixture(name: &str, deps: &str, files: &[(&str, &str)]) -> PathBuf {
    support::fixture("facade-and-switch", name, "2021", deps, files)
}

fn cargo(dir: &Path, verb: &str) -> Output {
    support::cargo(dir, verb, "facade-and-switch", "target", &[])
}

const FACADE_USER: &str = r#"
use logweave_attributes::instrument;
use lw_facade::logweave;
use std::future::Future;

#[instrument(crate = lw_facade::logweave, ret, fields(doubled = a * 2))]
fn path_form(a: u8) -> u8 {
    a + 1
}

#[instrument(crate = "::lw_facade::logweave", err, level = "debug")]
fn string_form(a: u8) -> Result<u8, String> {
    Err(format!("no {a}"))
}

#[instrument(crate = lw_facade::logweave)]
async fn async_form(a: u8) -> u8 {
    a
}

fn main() {
    let log = logweave::testing::capture(|| {
        path_form(1);
        let _ = string_form(2);
        let mut f = std::pin::pin!(async_form(3));
        let waker = std::task::Waker::noop();
        let mut cx = std::task::Context::from_waker(waker);
        assert_eq!(f.as_mut().poll(&mut cx), std::task::Poll::Ready(3));
    });
    print!("{}", log.tree());
}
"#;

#[test]
fn crate_path_reaches_the_framework_through_a_facade() {
    let facade = fixture(
        "lw_facade",
        "logweave = { path = '{here}/logweave' }",
        &[("src/lib.rs", FACADE)],
    );
    let user = fixture(
        "facade_user",
        &format!(
            "logweave_attributes = {{ path = '{{here}}' }}\nlw_facade = {{ path = '{}' }}",
            facade.display()
        ),
        &[("src/main.rs", FACADE_USER)],
    );
    let out = cargo(&user, "run");
    assert!(out.status.success(), "{}", stderr(&out));
    assert_eq!(stderr(&out), "", "no warnings");
    let printed = String::from_utf8_lossy(&out.stdout);
    assert_eq!(
        printed,
        "path_form{a=1 doubled=2}\n  INFO return=?2\n\
         string_form{a=2}\n  ERROR error=%no 2\n\
         async_form{a=3}\n"
    );
}

/// Functions with a mistake in their options, warnings and errors both, and one correct
/// function whose behaviour is checked at run time.
const CHECKED: &str = r#"
use logweave_attributes::instrument;

#[instrument(ret, fields(n = a))]
pub fn plain<T: Clone + std::fmt::Debug>(a: u32, b: T) -> (u32, T) {
    (a + 1, b.clone())
}

#[instrument(skp(a))]
pub fn misspelt(a: u32) -> u32 {
    a
}

#[instrument(foo(a))]
pub fn unrecognised(a: u32) -> u32 {
    a
}

#[instrument(skip(missing))]
pub fn skips_a_stranger(a: u32) -> u32 {
    a
}

#[instrument(level = "loud")]
pub fn bad_level() {}

#[instrument]
pub const fn constant() -> u32 {
    1
}

pub fn run() -> (String, (u32, &'static str)) {
    let (value, log) = logweave::testing::capture_value(|| plain(1, "b"));
    (log.tree(), value)
}
"#;

fn checked_crate(name: &str, features: &str) -> PathBuf {
    fixture(
        name,
        &format!(
            "logweave_attributes = {{ path = '{{here}}'{features} }}\n\
             logweave = {{ path = '{{here}}/logweave' }}"
        ),
        &[("src/lib.rs", CHECKED)],
    )
}

/// The compiler's messages, warnings included, as (first line, location), with the name of
/// the generated constant's scope taken out (`plain::` or `_::`).
fn messages(text: &str) -> Vec<(String, String)> {
    let mut out = Vec::new();
    let mut lines = text.lines();
    while let Some(l) = lines.next() {
        if (l.starts_with("error") || l.starts_with("warning"))
            && !l.contains("could not compile")
            && !l.contains("generated ")
        {
            let at = lines
                .by_ref()
                .find_map(|l| l.trim_start().strip_prefix("--> "))
                .unwrap_or("(no location)");
            let l = match (l.find('`'), l.find("::LOGWEAVE")) {
                (Some(a), Some(b)) if a < b => format!("{}`{}", &l[..a], &l[b + 2..]),
                _ => l.to_owned(),
            };
            out.push((l, at.to_owned()));
        }
    }
    out.sort();
    out
}

#[test]
fn switched_off_the_same_diagnostics_and_the_function_as_written() {
    let on = checked_crate("checked_on", "");
    let off = checked_crate("checked_off", ", default-features = false");
    let (on_out, off_out) = (cargo(&on, "build"), cargo(&off, "build"));
    assert!(!on_out.status.success() && !off_out.status.success());
    let (on_msgs, off_msgs) = (messages(&stderr(&on_out)), messages(&stderr(&off_out)));
    let located = |v: &[(String, String)]| -> Vec<(String, String)> {
        v.iter()
            .map(|(m, at)| (m.clone(), at.replace("checked_off", "checked_on")))
            .collect()
    };
    assert_eq!(
        located(&on_msgs),
        located(&off_msgs),
        "on:\n{}\noff:\n{}",
        stderr(&on_out),
        stderr(&off_out)
    );
    let expected = [
        "error: attempting to skip non-existent parameter",
        "error: the `#[instrument]` attribute may not be used with `const fn`s",
        "error: unknown option `skp`; did you mean `skip`?",
        "error: unexpected end of input, unknown verbosity level",
        "warning: use of deprecated constant",
    ];
    for e in expected {
        assert!(
            on_msgs.iter().any(|(m, _)| m.starts_with(e)),
            "{e} missing from {on_msgs:?}"
        );
    }
    assert_eq!(
        errors(&stderr(&on_out)).len(),
        errors(&stderr(&off_out)).len()
    );
}

const RUNS: &str = r#"
fn main() {
    let (tree, value) = checked::run();
    print!("{tree}|{value:?}");
}
"#;

#[test]
fn switched_off_the_function_runs_without_a_span() {
    for (name, features, tree) in [
        (
            "runs_on",
            "",
            "plain{a=1 b=?\"b\" n=1}\n  INFO return=?(2, \"b\")\n",
        ),
        ("runs_off", ", default-features = false", ""),
    ] {
        let lib = CHECKED
            .split("#[instrument(skp(a))]")
            .next()
            .unwrap()
            .to_owned()
            + "pub fn run() -> (String, (u32, &'static str)) {\n    \
               let (value, log) = logweave::testing::capture_value(|| plain(1, \"b\"));\n    \
               (log.tree(), value)\n}\n";
        let dir = fixture(
            name,
            &format!(
                "logweave_attributes = {{ path = '{{here}}'{features} }}\n\
                 logweave = {{ path = '{{here}}/logweave' }}\n\
                 [lib]\nname = \"checked\"\npath = \"src/lib.rs\""
            ),
            &[("src/lib.rs", &lib), ("src/main.rs", RUNS)],
        );
        let out = cargo(&dir, "run");
        assert!(out.status.success(), "{name}: {}", stderr(&out));
        assert_eq!(stderr(&out), "", "{name}: no warnings");
        assert_eq!(
            String::from_utf8_lossy(&out.stdout),
            format!("{tree}|(2, \"b\")"),
            "{name}"
        );
    }
}
