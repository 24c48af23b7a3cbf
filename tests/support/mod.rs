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

/// `RUSTFLAGS` of the environment and `extra`.
pub fn rustflags(extra: &str) -> String {
    let mut flags = std::env::var("RUSTFLAGS").unwrap_or_default();
    flags.push(' ');
    flags.push_str(extra);
    flags.trim().to_owned()
}
