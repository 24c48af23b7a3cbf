//! Builds the C++ engine (every `.cpp` under `engine/src` but those only the command-line tool
//! calls) into a static library that the macro links, and probes whether the compiler lets the
//! macro join spans. How the engine is compiled (unity units, `CXX`, `AR`, cargo's jobserver or
//! `NUM_JOBS`, what is rebuilt) is told in `engine/cargo_build.rs`, which the command-line
//! tool's build script shares. Compiled by Rust 1.63 and later.

// Compiled by Rust 1.63 too: `map_or(false, ..)` stands where newer code has `is_some_and`.
#![allow(clippy::unnecessary_map_or)]

#[path = "engine/cargo_build.rs"]
mod engine_build;

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

const LIB_NAME: &str = "logweave_engine";

/// Engine sources that the macro never calls (`lw_expand` reaches none of their functions):
/// whole-file parsing and expansion, and the token printers of the tool and the tests. Left
/// out of the macro's build; `logweave-expand` compiles them. A name here that is no source
/// under `engine/src` stops the build, so the list cannot keep a file that is gone; a source
/// wrongly listed leaves the macro with an undefined symbol when it is linked.
const TOOL_ONLY: &[&str] = &[
    "expand/file_expansion.cpp",
    "syntax/file.cpp",
    "tokens/dump.cpp",
    "tokens/print.cpp",
];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine/cargo_build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");

    let dir = |var: &str| {
        PathBuf::from(
            env::var_os(var).unwrap_or_else(|| engine_build::fail(&format!("{var} is not set"))),
        )
    };
    let manifest_dir = dir("CARGO_MANIFEST_DIR");
    let out_dir = dir("OUT_DIR");

    // Before the engine, on the build script's own job: these run the compiler too (for some
    // 20 ms each), which counts against the build's `-j` like the C++ compiler.
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let release = rustc_release(&rustc).unwrap_or_default();
    // Cargo reads `rustc-check-cfg` from 1.80 on; older ones warn about it on every build.
    let minor = release
        .split('.')
        .nth(1)
        .and_then(|m| m.parse::<u32>().ok());
    if minor.map_or(false, |m| m >= 80) {
        for cfg in [
            "lw_span_join",
            "lw_force_internal_error",
            "lw_rebuild_groups",
        ] {
            println!("cargo:rustc-check-cfg=cfg({cfg})");
        }
    }
    // A stable or beta compiler takes no `#![feature]` unless told to: no probe needed.
    let features_allowed = release.contains('-') || env::var_os("RUSTC_BOOTSTRAP").is_some();
    if features_allowed && probe_span_join(&rustc, &out_dir) {
        println!("cargo:rustc-cfg=lw_span_join");
    }

    let src_root = manifest_dir.join("engine").join("src");
    let mut watched = engine_build::files_under(&src_root);
    let all = engine_build::cpp_files(watched.clone());
    let tool_only: Vec<PathBuf> = TOOL_ONLY.iter().map(|t| src_root.join(t)).collect();
    if let Some(gone) = tool_only.iter().find(|t| !all.contains(t)) {
        engine_build::fail(&format!(
            "build.rs: TOOL_ONLY names {}, which is no C++ source of the engine",
            gone.display()
        ));
    }
    let sources: Vec<PathBuf> = all.into_iter().filter(|f| !tool_only.contains(f)).collect();
    watched.push(src_root.clone());
    engine_build::build_static_library(LIB_NAME, &src_root, &sources, &[], &watched);
}

/// The compiler's release, as `rustc -vV` says it: `1.95.0`, `1.97.0-nightly`.
fn rustc_release(rustc: &OsString) -> Option<String> {
    let out = Command::new(rustc)
        .arg("-vV")
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output()
        .ok()?;
    let text = String::from_utf8(out.stdout).ok()?;
    let release = text.lines().find_map(|l| l.strip_prefix("release: "))?;
    Some(release.trim().to_owned())
}

/// Whether this compiler accepts the unstable span join: compiles a tiny procedural macro
/// that calls `Span::join` (only checking it, no code is generated).
fn probe_span_join(rustc: &OsString, out_dir: &Path) -> bool {
    let dir = out_dir.join("span-join-probe");
    if fs::create_dir_all(&dir).is_err() {
        return false;
    }
    let src = dir.join("probe.rs");
    let probe = "#![feature(proc_macro_span)]\n\
                 extern crate proc_macro;\n\
                 use proc_macro::{Span, TokenStream};\n\
                 #[proc_macro]\n\
                 pub fn probe(_: TokenStream) -> TokenStream {\n\
                 \x20   let s = Span::call_site();\n\
                 \x20   let _joined: Option<Span> = s.join(s);\n\
                 \x20   TokenStream::new()\n\
                 }\n";
    if fs::write(&src, probe).is_err() {
        return false;
    }
    Command::new(rustc)
        .args([
            "--crate-type",
            "proc-macro",
            "--edition",
            "2021",
            "--crate-name",
            "lw_probe",
        ])
        .arg("--emit=metadata")
        .arg("--out-dir")
        .arg(&dir)
        .arg(&src)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .map_or(false, |s| s.success())
}
