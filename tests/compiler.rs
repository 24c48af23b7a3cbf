//! The attribute seen through the compiler: small crates are written at test time, built with
//! cargo, and the compiler's messages are checked.
//!
//! Depth of nesting: the compiler itself (with no attribute at all) overflows its 8 MiB main
//! stack at about 11 000 nested groups; with `RUST_MIN_STACK` at 64 MiB it passes 50 000, at
//! 256 MiB 100 000. The attribute passes wherever the compiler does; the deep fixture below
//! therefore raises the stack.

use std::path::{Path, PathBuf};
use std::process::Output;

mod support;
use support::{errors, rustflags, stderr};

/// A crate under the test's temporary directory, depending on this crate and the framework.
fn fixture(name: &str, files: &[(&str, &str)]) -> PathBuf {
    support::fixture("fixtures", name, "2021", support::OUR_DEPENDENCIES, files)
}

/// Builds a fixture; `target` names a build directory shared by fixtures built the same way.
fn build(dir: &Path, target: &str, env: &[(&str, &str)]) -> Output {
    support::cargo(dir, "build", "fixtures", target, env)
}

/// The 1-based line and column (in characters) of `needle` in `text`, as `file:line:column`.
fn position(file: &str, text: &str, needle: &str) -> String {
    let at = text
        .find(needle)
        .unwrap_or_else(|| panic!("{needle} not in fixture"));
    let line_start = text[..at].rfind('\n').map_or(0, |i| i + 1);
    let line = text[..at].matches('\n').count() + 1;
    let column = text[line_start..at].chars().count() + 1;
    format!("{file}:{line}:{column}")
}

/// Crates with errors, each error given by a word of its message and the token it must point
/// at (the first occurrence of that text in the crate). The compiler stops after name
/// resolution when that fails, so resolution and type errors need crates of their own.
struct ErrorFixture {
    name: &'static str,
    source: &'static str,
    /// A word of the message, and the text of the token it points at.
    errors: &'static [(&'static str, &'static str)],
}

const ERROR_FIXTURES: &[ErrorFixture] = &[
    ErrorFixture {
        name: "resolve_errors",
        source: r#"use logweave_attributes::instrument;

#[instrument]
fn bounded<T: NoSuchTrait>(t: T) -> NoSuchType {
    let pair = (t, { [missing_name] });
    pair.0
}

fn main() {}
"#,
        errors: &[
            ("NoSuchTrait", "NoSuchTrait"),
            ("NoSuchType", "NoSuchType"),
            ("missing_name", "missing_name"),
        ],
    },
    ErrorFixture {
        name: "type_errors",
        source: r#"use logweave_attributes::instrument;

#[instrument]
fn typed(a: u32) -> u32 {
    let text: u32 = "not a number";
    text + a
}

#[derive(Debug)]
struct Thing;

impl Thing {
    #[instrument]
    fn method(&self) -> bool {
        let check = |x: u32| -> bool { x > 1 };
        check(2) && self.no_such_method()
    }
}

fn main() {
    typed(1);
    Thing.method();
}
"#,
        errors: &[
            ("mismatched types", "\"not a number\""),
            ("no_such_method", "no_such_method"),
        ],
    },
];

/// Builds every error fixture in build directory `target` and checks its errors.
fn check_error_fixtures(suffix: &str, target: &str, env: &[(&str, &str)]) {
    for ErrorFixture {
        name,
        source,
        errors: expected,
    } in ERROR_FIXTURES
    {
        let dir = fixture(&format!("{name}{suffix}"), &[("src/main.rs", source)]);
        let out = build(&dir, target, env);
        let err = stderr(&out);
        assert!(!out.status.success(), "{name} has errors:\n{err}");
        let mut want: Vec<(String, &str)> = expected
            .iter()
            .map(|(word, needle)| (position("src/main.rs", source, needle), *word))
            .collect();
        want.sort();
        let mut got: Vec<(String, String)> = errors(&err)
            .into_iter()
            .map(|(msg, at)| (at, msg))
            .collect();
        got.sort();
        assert_eq!(got.len(), want.len(), "{name}: {got:?}\n{err}");
        for ((at, msg), (want_at, word)) in got.iter().zip(&want) {
            assert_eq!(at, want_at, "{name}: `{word}`\n{err}");
            assert!(msg.contains(word), "{name}: `{word}` not in `{msg}`\n{err}");
        }
    }
}

#[test]
fn errors_in_the_item_point_at_their_own_tokens() {
    check_error_fixtures("", "target", &[]);
}

#[test]
fn errors_point_at_their_own_tokens_in_groups_made_anew() {
    // Built with `--cfg lw_rebuild_groups`, the macro makes every group anew instead of handing
    // back the compiler's own, with only its first tree taken from the input group: the spans
    // of the tokens inside must still be right.
    let flags = rustflags("--cfg lw_rebuild_groups");
    check_error_fixtures(
        "_rebuilt",
        "target-rebuild-groups",
        &[("RUSTFLAGS", &flags)],
    );
}

/// `f() -> u32 { ignore!(((...(x)...))) }` with `depth` nested parentheses.
fn nested_function(name: &str, depth: usize) -> String {
    let mut s =
        format!("/// Nested {depth} deep.\n#[instrument]\npub fn {name}() -> u32 {{ ignore!(");
    s.push_str(&"(".repeat(depth));
    s.push('x');
    s.push_str(&")".repeat(depth));
    s.push_str(") }\n");
    s
}

#[test]
fn deep_nesting_and_doc_comments_survive() {
    // `missing_docs` denied: the build fails if a doc comment is lost on the way.
    let mut lib = String::from(
        "//! Deeply nested tokens.\n\
         #![deny(missing_docs)]\n\
         use logweave_attributes::instrument;\n\
         macro_rules! ignore { ($($t:tt)*) => { 0 } }\n",
    );
    lib.push_str(&nested_function("deep_10k", 10_000));
    lib.push_str(&nested_function("deep_100k", 100_000));
    let dir = fixture("deep_nesting", &[("src/lib.rs", &lib)]);
    let out = build(&dir, "target", &[("RUST_MIN_STACK", "268435456")]);
    assert!(out.status.success(), "{}", stderr(&out));
}

const FORCED_FAILURE: &str = r#"use logweave_attributes::instrument;

#[instrument]
fn answer() -> u32 {
    42
}

fn main() {
    assert_eq!(answer(), 42);
}
"#;

#[test]
fn internal_error_reports_and_keeps_the_item() {
    // Built with `--cfg lw_force_internal_error`, the macro asks the engine to fail. The one
    // error is the macro's; `main` still finds `answer`, so the item came back as it was.
    let dir = fixture("internal_error", &[("src/main.rs", FORCED_FAILURE)]);
    let flags = rustflags("--cfg lw_force_internal_error");
    let out = build(&dir, "target-internal-error", &[("RUSTFLAGS", &flags)]);
    let err = stderr(&out);
    assert!(!out.status.success(), "{err}");
    let expected = (
        "error: logweave_attributes: internal error: exception: failure forced for testing"
            .to_string(),
        position("src/main.rs", FORCED_FAILURE, "#[instrument]"),
    );
    assert_eq!(errors(&err), [expected], "{err}");
}
