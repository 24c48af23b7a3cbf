//! The build script's reports: a copy of this crate (its manifest, build script and sources) is
//! built with a C++ compiler that cannot work, and the report must come once, as the build
//! script's error, with what to do about it, and without a panic.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Copies `from` into `to`, folders included.
fn copy_tree(from: &Path, to: &Path) {
    fs::create_dir_all(to).unwrap();
    for entry in fs::read_dir(from).unwrap() {
        let entry = entry.unwrap();
        let target = to.join(entry.file_name());
        if entry.file_type().unwrap().is_dir() {
            copy_tree(&entry.path(), &target);
        } else {
            fs::copy(entry.path(), &target).unwrap();
        }
    }
}

/// The crate as its package has it, outside the workspace, with no dev-dependencies.
fn crate_copy() -> PathBuf {
    let here = Path::new(env!("CARGO_MANIFEST_DIR"));
    let root = Path::new(env!("CARGO_TARGET_TMPDIR")).join("build-script-copy");
    let _ = fs::remove_dir_all(&root);
    copy_tree(&here.join("src"), &root.join("src"));
    copy_tree(&here.join("engine/src"), &root.join("engine/src"));
    fs::copy(here.join("build.rs"), root.join("build.rs")).unwrap();
    fs::copy(
        here.join("engine/cargo_build.rs"),
        root.join("engine/cargo_build.rs"),
    )
    .unwrap();
    fs::write(
        root.join("Cargo.toml"),
        "[package]\n\
         name = \"logweave_attributes\"\n\
         version = \"0.1.0\"\n\
         edition = \"2021\"\n\
         build = \"build.rs\"\n\n\
         [lib]\n\
         proc-macro = true\n\n\
         [workspace]\n",
    )
    .unwrap();
    root
}

/// `cargo build` of the copy with `CXX` set; its standard error.
fn build_with_cxx(root: &Path, cxx: &str) -> String {
    let out = Command::new(env!("CARGO"))
        .args(["build", "--offline", "--quiet", "--manifest-path"])
        .arg(root.join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", root.join("target"))
        .env("CARGO_TERM_COLOR", "never")
        .env("CXX", cxx)
        .env_remove("RUST_BACKTRACE")
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&out.stderr).into_owned();
    assert!(!out.status.success(), "built with CXX={cxx}:\n{stderr}");
    stderr
}

fn count(haystack: &str, needle: &str) -> usize {
    haystack.matches(needle).count()
}

#[test]
fn a_compiler_that_cannot_work_is_reported_once() {
    let root = crate_copy();
    let failing = root.join("failing-cxx");
    fs::write(
        &failing,
        "#!/bin/sh\necho 'lw-test: this compiler knows no C++20' >&2\nexit 1\n",
    )
    .unwrap();
    #[cfg(unix)]
    {
        use std::os::unix::fs::PermissionsExt;
        fs::set_permissions(&failing, fs::Permissions::from_mode(0o755)).unwrap();
    }
    let failing = failing.to_str().unwrap();

    // (CXX, text that must appear exactly once, texts that must appear)
    let hints: &[&str] = &[
        "`CXX`",
        "sudo apt-get install g++",
        "sudo dnf install gcc-c++",
        "xcode-select --install",
    ];
    let cases: &[(&str, &str, &[&str])] = &[
        (
            "lw-no-such-compiler-99",
            "could not run the C++ compiler `lw-no-such-compiler-99`: not found",
            hints,
        ),
        (
            "lw-no-such-compiler-99 -O2",
            "could not run the C++ compiler `lw-no-such-compiler-99`",
            &["the compiler that `CXX` names, `lw-no-such-compiler-99 -O2`"],
        ),
        (
            failing,
            "lw-test: this compiler knows no C++20",
            &["failed (the units are in", "every unit", "GCC 10 or later"],
        ),
    ];
    for (cxx, once, present) in cases {
        let stderr = build_with_cxx(&root, cxx);
        assert_eq!(
            count(&stderr, once),
            1,
            "CXX={cxx}: `{once}` not once in:\n{stderr}"
        );
        for p in *present {
            assert!(stderr.contains(p), "CXX={cxx}: no `{p}` in:\n{stderr}");
        }
        for absent in ["panicked", "RUST_BACKTRACE", "stack backtrace"] {
            assert!(
                !stderr.contains(absent),
                "CXX={cxx}: `{absent}` in:\n{stderr}"
            );
        }
    }
}
