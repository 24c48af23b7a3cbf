//! Helpers shared by the tests that build small crates with cargo and read the compiler's
//! messages.
// Each test binary that includes this module uses some of the helpers.
#![allow(dead_code)]

use std::process::Output;

/// The standard error of a finished command, as text.
pub fn stderr(out: &Output) -> String {
    String::from_utf8_lossy(&out.stderr).into_owned()
}

/// Each error of the compiler: its first line and the `file:line:column` of its `-->` line,
/// sorted. Cargo's closing summary is left out.
pub fn errors(stderr: &str) -> Vec<(String, String)> {
    let mut out = Vec::new();
    let mut lines = stderr.lines();
    while let Some(l) = lines.next() {
        if l.starts_with("error") && !l.starts_with("error: could not compile") {
            let at = lines
                .by_ref()
                .find_map(|l| l.trim_start().strip_prefix("--> "))
                .unwrap_or("(no location)");
            out.push((l.to_owned(), at.to_owned()));
        }
    }
    out.sort();
    out
}

/// The 1-based line and column (in characters) in `text` of the `nth` (0-based) occurrence of
/// `needle` in the part of `text` from byte `from` on, as `src/main.rs:line:column`.
pub fn nth_position(text: &str, from: usize, needle: &str, nth: usize) -> String {
    let at = from
        + text[from..]
            .match_indices(needle)
            .nth(nth)
            .unwrap_or_else(|| panic!("{needle} not in fixture"))
            .0;
    let line_start = text[..at].rfind('\n').map_or(0, |i| i + 1);
    let line = text[..at].matches('\n').count() + 1;
    let column = text[line_start..at].chars().count() + 1;
    format!("src/main.rs:{line}:{column}")
}

/// `RUSTFLAGS` of the environment and `extra`.
pub fn rustflags(extra: &str) -> String {
    let mut flags = std::env::var("RUSTFLAGS").unwrap_or_default();
    flags.push(' ');
    flags.push_str(extra);
    flags.trim().to_owned()
}

/// The `[dependencies]` lines of a fixture crate that uses the attribute and the framework;
/// `{here}` stands for this repository (see [`fixture`]).
pub const OUR_DEPENDENCIES: &str =
    "logweave_attributes = { path = '{here}' }\nlogweave = { path = '{here}/logweave' }";

/// A crate written at test time, `group/name` under the tests' temporary directory, a
/// workspace of its own: its manifest of `edition` with `dependencies` (where `{here}` stands
/// for this repository) under `[dependencies]`, and `files` (paths relative to the crate).
/// Its `src/` is emptied first, so that files of an earlier run do not stay.
pub fn fixture(
    group: &str,
    name: &str,
    edition: &str,
    dependencies: &str,
    files: &[(&str, &str)],
) -> std::path::PathBuf {
    use std::fs;
    let root = std::path::Path::new(env!("CARGO_TARGET_TMPDIR"))
        .join(group)
        .join(name);
    let _ = fs::remove_dir_all(root.join("src"));
    fs::create_dir_all(root.join("src")).unwrap();
    let here = std::path::Path::new(env!("CARGO_MANIFEST_DIR"))
        .display()
        .to_string();
    let manifest = format!(
        "[package]\nname = \"{name}\"\nversion = \"0.0.0\"\nedition = \"{edition}\"\n\
         publish = false\n\n[workspace]\n\n[dependencies]\n{}\n",
        dependencies.replace("{here}", &here)
    );
    fs::write(root.join("Cargo.toml"), manifest).unwrap();
    for (path, text) in files {
        fs::write(root.join(path), text).unwrap();
    }
    root
}

/// `cargo VERB --offline --quiet` in a fixture, building into `group/target` under the tests'
/// temporary directory (fixtures built the same way share it), without colours, with `env`.
pub fn cargo(
    dir: &std::path::Path,
    verb: &str,
    group: &str,
    target: &str,
    env: &[(&str, &str)],
) -> Output {
    run_cargo(
        std::process::Command::new(env!("CARGO")),
        dir,
        verb,
        group,
        target,
        env,
    )
}

/// [`cargo`] of another toolchain: `launcher` (a command and its arguments, for example
/// `["rustup", "run", "nightly"]`) runs `cargo`, so that it is that toolchain's cargo.
pub fn cargo_through(
    launcher: &[&str],
    dir: &std::path::Path,
    verb: &str,
    group: &str,
    target: &str,
    env: &[(&str, &str)],
) -> Output {
    let mut cmd = std::process::Command::new(launcher[0]);
    cmd.args(&launcher[1..]).arg("cargo");
    run_cargo(cmd, dir, verb, group, target, env)
}

/// `cmd VERB --offline --quiet` in a fixture, as [`cargo`] tells.
fn run_cargo(
    mut cmd: std::process::Command,
    dir: &std::path::Path,
    verb: &str,
    group: &str,
    target: &str,
    env: &[(&str, &str)],
) -> Output {
    cmd.current_dir(dir)
        .args([verb, "--offline", "--quiet", "--target-dir"])
        .arg(
            std::path::Path::new(env!("CARGO_TARGET_TMPDIR"))
                .join(group)
                .join(target),
        )
        .env("CARGO_TERM_COLOR", "never")
        .env_remove("CARGO_TARGET_DIR");
    for (k, v) in env {
        cmd.env(k, v);
    }
    cmd.output().expect("run cargo")
}
