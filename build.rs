//! Builds the C++ engine (every `.cpp` under `engine/src` but those only the command-line tool
//! calls) into a static library that the macro links, and probes whether the compiler lets the
//! macro join spans. How the engine is compiled (unity units, `CXX`, `AR`, `NUM_JOBS`, what is
//! rebuilt) is told in `engine/cargo_build.rs`, which the command-line tool's build script
//! shares.

#[path = "engine/cargo_build.rs"]
mod engine_build;

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::thread;

const LIB_NAME: &str = "logweave_engine";

/// Engine sources that the macro never calls (`lw_expand` reaches none of their functions):
/// whole-file parsing and expansion, and the token and tree printers of the tool and the
/// tests. Left out of the macro's build; `logweave-expand` compiles them.
const TOOL_ONLY: &[&str] = &[
    "expand/file_expansion.cpp",
    "syntax/debug.cpp",
    "syntax/file.cpp",
    "syntax/parse_tokens.cpp",
    "tokens/dump.cpp",
    "tokens/print.cpp",
];

fn main() {
    println!("cargo:rustc-check-cfg=cfg(lw_span_join)");
    println!("cargo:rustc-check-cfg=cfg(lw_force_internal_error)");
    println!("cargo:rustc-check-cfg=cfg(lw_rebuild_groups)");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine/cargo_build.rs");

    let dir = |var: &str| {
        PathBuf::from(
            env::var_os(var).unwrap_or_else(|| engine_build::fail(&format!("{var} is not set"))),
        )
    };
    let manifest_dir = dir("CARGO_MANIFEST_DIR");
    let out_dir = dir("OUT_DIR");

    // The probe runs rustc; it overlaps with the C++ compiler.
    let probe = thread::spawn(move || probe_span_join(&out_dir));

    let src_root = manifest_dir.join("engine").join("src");
    let mut watched = engine_build::files_under(&src_root);
    let sources: Vec<PathBuf> = engine_build::cpp_files(watched.clone())
        .into_iter()
        .filter(|f| !TOOL_ONLY.iter().any(|t| f == &src_root.join(Path::new(t))))
        .collect();
    watched.push(src_root.clone());
    engine_build::build_static_library(LIB_NAME, &src_root, &sources, &[], &watched);

    if probe.join().unwrap_or(false) {
        println!("cargo:rustc-cfg=lw_span_join");
    }
}

/// Whether this compiler accepts the unstable span join: compiles a tiny procedural macro
/// that calls `Span::join` (only checking it, no code is generated).
fn probe_span_join(out_dir: &Path) -> bool {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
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
