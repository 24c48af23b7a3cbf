//! `#[instrument]` in a `#![no_std]` library, built for the host by cargo: what the attribute
//! and the framework's macros expand to must name nothing of `std` in the user's crate, even
//! where `std` names another crate (`extern crate core as std;`). Each crate must build
//! without an error or a warning.

use std::path::{Path, PathBuf};
use std::process::Output;

mod support;

/// The library: the main shapes of instrumented functions.
const LIBRARY: &str = r#"
use core::fmt;

use logweave_attributes::instrument;

const NAME: &str = "renamed";
const TARGET: &str = "app::no_std";

#[derive(Debug)]
pub struct Failure;

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("failure")
    }
}

#[instrument]
pub fn plain(a: u8, b: &str, c: [u8; 2]) -> usize {
    b.len() + usize::from(a) + c.len()
}

#[instrument(ret)]
pub fn doubled(a: u32) -> u32 {
    a * 2
}

#[instrument(err)]
pub fn checked(a: u8) -> Result<u8, Failure> {
    if a == 0 {
        return Err(Failure);
    }
    Ok(a)
}

#[instrument(
    name = NAME,
    target = TARGET,
    level = "debug",
    skip(b),
    fields(n = 1, ?pair, shown = %Failure, user.id = a, later)
)]
pub fn fields(a: u8, b: [u8; 4], pair: (u8, u8)) -> u8 {
    logweave::Span::current().record("later", a);
    logweave::event!(logweave::Level::INFO, len = b.len(), "{} and {:?}", a, pair);
    a + b[0] + pair.0
}

#[instrument(ret, err(Debug))]
pub async fn later(a: u8) -> Result<u8, Failure> {
    checked(a)
}

#[derive(Debug, Default)]
pub struct Counter {
    n: u32,
}

impl Counter {
    #[instrument(skip(self), fields(before = self.n))]
    pub fn bump(&mut self, by: u32) -> u32 {
        self.n += by;
        self.n
    }

    #[instrument(ret, parent = None, follows_from = [logweave::Span::current()])]
    pub fn get(&self) -> u32 {
        self.n
    }
}
"#;

/// A library crate under the test's temporary directory, depending on this crate and the
/// framework.
fn library(name: &str, source: &str) -> PathBuf {
    support::fixture(
        "fixtures",
        name,
        "2021",
        support::OUR_DEPENDENCIES,
        &[("src/lib.rs", source)],
    )
}

fn build(dir: &Path) -> Output {
    support::cargo(dir, "build", "fixtures", "no_std-target", &[])
}

#[test]
fn no_std_libraries_build_without_errors_or_warnings() {
    let cases = [
        ("no_std_lib", "#![no_std]\n"),
        (
            "no_std_core_as_std",
            "#![no_std]\nextern crate core as std;\n",
        ),
    ];
    for (name, head) in cases {
        let out = build(&library(name, &format!("{head}{LIBRARY}")));
        let err = String::from_utf8_lossy(&out.stderr);
        assert!(out.status.success(), "{name} failed to build:\n{err}");
        assert!(
            !err.contains("warning"),
            "{name} built with warnings:\n{err}"
        );
    }
}
