//! Builds `logweave-expand` from the same C++ sources as the engine's CMake target: the engine
//! (`engine/src`, as unity units, the way the macro's build script compiles it, with the same
//! code) and the tool (`engine/tools`, every source but `main.cpp`, whose `main` is the Rust
//! one here), into one static library that the binary links.

// Compiled by Rust 1.63 too: `map_or(false, ..)` stands where newer code has `is_some_and`.
#![allow(clippy::unnecessary_map_or)]

#[path = "../engine/cargo_build.rs"]
mod engine_build;

use std::env;
use std::path::PathBuf;

const LIB_NAME: &str = "logweave_expand_tool";

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=../engine/cargo_build.rs");
    let manifest_dir = PathBuf::from(
        env::var_os("CARGO_MANIFEST_DIR")
            .unwrap_or_else(|| engine_build::fail("CARGO_MANIFEST_DIR is not set")),
    );
    let engine = manifest_dir.join("..").join("engine");
    let src_root = engine.join("src");
    let tools_dir = engine.join("tools");

    let engine_files = engine_build::files_under(&src_root);
    let tool_files = engine_build::files_under(&tools_dir);
    let sources = engine_build::cpp_files(engine_files.clone());
    let tools: Vec<PathBuf> = engine_build::cpp_files(tool_files.clone())
        .into_iter()
        .filter(|f| f.file_name().map_or(true, |n| n != "main.cpp"))
        .collect();
    if tools.is_empty() {
        engine_build::fail(&format!("no tool sources under {}", tools_dir.display()));
    }
    let mut watched = engine_files;
    watched.extend(tool_files);
    watched.push(src_root.clone());
    watched.push(tools_dir);
    engine_build::build_static_library(LIB_NAME, &src_root, &sources, &tools, &watched);
}
