//! Finds out which compiler builds the crate and turns on, by a `cfg`, what newer compilers
//! offer beyond the oldest one supported (Rust 1.63):
//!
//! - `lw_is_terminal` (1.70): `std::io::IsTerminal`, for the console printer's colour;
//! - `lw_diagnostic_namespace` (1.78): `#[diagnostic::on_unimplemented]`, the message that
//!   says how to record a value that is no plain field value.
//!
//! A compiler whose version cannot be read is taken to be the oldest.

use std::env;
use std::process::Command;

const FEATURES: &[(&str, u32)] = &[("lw_is_terminal", 70), ("lw_diagnostic_namespace", 78)];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let minor = rustc_minor_version().unwrap_or(0);
    for &(cfg, since) in FEATURES {
        // Cargo before 1.80 warns about the declaration instead of reading it.
        if minor >= 80 {
            println!("cargo:rustc-check-cfg=cfg({cfg})");
        }
        if minor >= since {
            println!("cargo:rustc-cfg={cfg}");
        }
    }
}

/// The minor version of `$RUSTC` (`rustc 1.70.0 (...)` gives 70).
fn rustc_minor_version() -> Option<u32> {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc).arg("--version").output().ok()?;
    let version = String::from_utf8(output.stdout).ok()?;
    minor_version(&version)
}

fn minor_version(version: &str) -> Option<u32> {
    let mut parts = version.strip_prefix("rustc 1.")?.split('.');
    parts.next()?.parse().ok()
}
