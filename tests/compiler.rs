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

/// An error the compiler must give: its message, the text of the token it points at and which
/// occurrence of that text in the source (0-based).
type Expected = (&'static str, &'static str, usize);

/// Half-typed functions, the state an editor sees on most saves: each source with its
/// attributes, and the compiler's errors it must give. The same crate with every
/// `#[instrument...]` blanked out (so that no position moves) must give the same errors: the
/// attribute adds none, and none twice.
const HALF_TYPED: &[(&str, &str, &[Expected])] = &[
    (
        "let_without_value",
        "#[instrument]\nfn f(x: u8) { let y = }\n",
        &[("expected expression, found `}`", "}", 0)],
    ),
    (
        "field_access_without_field",
        "#[instrument(ret)]\nfn f(x: u8) -> u8 { x. }\n",
        &[("unexpected token: `}`", "}", 0)],
    ),
    (
        "comparison_without_right",
        "#[instrument(err)]\nfn f(x: u8) -> Result<(), String> { if x > }\n",
        &[("expected expression, found `}`", "}", 0)],
    ),
    (
        "let_alone",
        "#[instrument(ret, err)]\nfn f() -> Result<u8, String> { let }\n",
        &[("expected pattern, found `}`", "}", 0)],
    ),
    (
        "async_let_without_value",
        "#[instrument(ret)]\nasync fn f(x: u8) -> u8 { let y = }\n",
        &[("expected expression, found `}`", "}", 0)],
    ),
    (
        "statement_after_error",
        "#[instrument]\nfn f(x: u8) { let y = ; let z = x. }\n",
        &[("expected expression, found `;`", ";", 0)],
    ),
    (
        "methods_of_an_impl",
        "#[derive(Debug)]\nstruct S;\n#[instrument(ret)]\nimpl S {\n    fn a(&self, x: u8) -> u8 { x. }\n    \
         fn b(&self, x: u8) { if x > }\n    fn c(&self) -> u8 { 1 }\n}\n",
        &[
            ("unexpected token: `}`", "}", 0),
            ("expected expression, found `}`", "}", 1),
        ],
    ),
    (
        "signature_in_an_impl",
        "#[derive(Debug)]\nstruct S;\n#[instrument]\nimpl S {\n    fn bad(&self, x: ) {}\n    fn good(&self) {}\n}\n",
        &[("expected type, found `)`", ")", 1)],
    ),
    (
        "signature_of_a_function",
        "#[instrument(ret)]\nfn bad(x: ) -> u8 { 1 }\n",
        &[("expected type, found `)`", ")", 1)],
    ),
    (
        "own_attribute_in_an_impl",
        "#[derive(Debug)]\nstruct S;\n#[instrument]\nimpl S {\n    #[instrument(ret)]\n    fn a(&self) -> &Self { self. }\n}\n",
        &[("unexpected token: `}`", "}", 0)],
    ),
];

/// `source` with every `#[instrument...]` attribute replaced by as many spaces.
fn without_attributes(source: &str) -> String {
    let mut out = source.to_owned();
    let mut from = 0;
    while let Some(at) = out[from..].find("#[instrument").map(|i| i + from) {
        let mut depth = 0;
        let mut end = at;
        for (i, c) in out[at..].char_indices() {
            match c {
                '[' | '(' => depth += 1,
                ']' | ')' => depth -= 1,
                _ => {}
            }
            if depth == 0 && c == ']' {
                end = at + i + 1;
                break;
            }
        }
        out.replace_range(at..end, &" ".repeat(end - at));
        from = end;
    }
    out
}

#[test]
fn half_typed_functions_give_the_compilers_errors_once() {
    let mut failures = Vec::new();
    for (name, body, expected) in HALF_TYPED {
        let head = "#![allow(unused)]\nuse logweave_attributes::instrument;\n";
        let source = format!("{head}{body}\nfn main() {{}}\n");
        let mut want: Vec<(String, String)> = expected
            .iter()
            .map(|(message, needle, nth)| {
                (
                    support::nth_position(&source, head.len(), needle, *nth),
                    format!("error: {message}"),
                )
            })
            .collect();
        want.sort();
        for (variant, text) in [
            ("with", source.clone()),
            ("without", without_attributes(&source)),
        ] {
            let dir = fixture(
                &format!("half_typed_{name}_{variant}"),
                &[("src/main.rs", &text)],
            );
            let out = build(&dir, "target", &[]);
            let err = stderr(&out);
            let mut got: Vec<(String, String)> = errors(&err)
                .into_iter()
                .map(|(msg, at)| (at, msg))
                .collect();
            got.sort();
            if out.status.success() || got != want {
                failures.push(format!(
                    "{name} {variant} the attribute: {got:?}, not {want:?}\n{text}\n{err}"
                ));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}

#[test]
fn an_item_that_is_no_function_gives_one_error() {
    let source = "use logweave_attributes::instrument;\n#[instrument]\nstruct S;\nfn main() {}\n";
    let dir = fixture("no_function", &[("src/main.rs", source)]);
    let out = build(&dir, "target", &[]);
    let err = stderr(&out);
    let got = errors(&err);
    assert_eq!(got.len(), 1, "{err}");
    assert!(got[0].0.starts_with("error: expected"), "{err}");
}
