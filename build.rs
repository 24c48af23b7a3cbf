//! Builds the C++ engine (every `.cpp` under `engine/src`) into a static library that the
//! macro links, and probes whether the compiler lets the macro join spans.
//!
//! Compiler: `CXX` (which may carry arguments, e.g. `ccache g++`), else `c++`; archiver: `AR`,
//! else `ar`. Jobs: `NUM_JOBS` (set by cargo from `-j`), else the available parallelism. An
//! object is recompiled only when it is missing, when its source or one of the headers it
//! included (from the compiler's dependency file) is newer, or when the command line changed.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const LIB_NAME: &str = "logweave_engine";

fn main() {
    println!("cargo::rustc-check-cfg=cfg(lw_span_join)");
    println!("cargo::rustc-check-cfg=cfg(lw_force_internal_error)");
    println!("cargo::rustc-check-cfg=cfg(lw_rebuild_groups)");
    println!("cargo::rerun-if-changed=build.rs");
    for var in ["CXX", "AR"] {
        println!("cargo::rerun-if-env-changed={var}");
    }

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    if probe_span_join(&out_dir) {
        println!("cargo::rustc-cfg=lw_span_join");
    }

    let src_root = manifest_dir.join("engine").join("src");
    println!("cargo::rerun-if-changed={}", src_root.display());
    let mut files = Vec::new();
    walk(&src_root, &mut files);
    files.sort();
    for f in &files {
        println!("cargo::rerun-if-changed={}", f.display());
    }
    let sources: Vec<&PathBuf> = files
        .iter()
        .filter(|f| f.extension().is_some_and(|e| e == "cpp"))
        .collect();
    if sources.is_empty() {
        panic!("no C++ sources under {}", src_root.display());
    }

    let obj_root = out_dir.join("engine-obj");
    let compiler = tool_from_env("CXX", "c++");
    let flags = compile_flags(&src_root);
    let stamp = format!("{compiler:?} {flags:?}");
    let stamp_path = obj_root.join("command.txt");
    let same_command = fs::read_to_string(&stamp_path).is_ok_and(|s| s == stamp);

    let jobs: Vec<(PathBuf, PathBuf)> = sources
        .iter()
        .map(|src| {
            let rel = src
                .strip_prefix(&src_root)
                .expect("source under engine/src");
            (src.to_path_buf(), obj_root.join(rel).with_extension("o"))
        })
        .collect();
    for (_, obj) in &jobs {
        fs::create_dir_all(obj.parent().unwrap()).expect("create object directory");
    }
    let stale: Vec<&(PathBuf, PathBuf)> = jobs
        .iter()
        .filter(|(src, obj)| !same_command || !up_to_date(src, obj))
        .collect();

    compile_all(&compiler, &flags, &stale);
    fs::write(&stamp_path, &stamp).expect("write command stamp");

    let lib = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&lib);
    let ar = tool_from_env("AR", "ar");
    let mut cmd = Command::new(&ar[0]);
    cmd.args(&ar[1..]).arg("crs").arg(&lib);
    for (_, obj) in &jobs {
        cmd.arg(obj);
    }
    run_checked(&mut cmd, "archiving the engine");

    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static={LIB_NAME}");
    println!("cargo::rustc-link-lib=dylib={}", cxx_runtime());
}

/// `-O2` for release builds; `-O1` for dev builds, which compiles about as fast as `-O0` and
/// runs the engine several times faster.
fn compile_flags(src_root: &Path) -> Vec<OsString> {
    let release = env::var("PROFILE").is_ok_and(|p| p == "release");
    let mut flags: Vec<OsString> = [
        "-std=c++20",
        "-Wall",
        "-Wextra",
        "-fPIC",
        if release { "-O2" } else { "-O1" },
    ]
    .iter()
    .map(OsString::from)
    .collect();
    let mut inc = OsString::from("-I");
    inc.push(src_root);
    flags.push(inc);
    flags
}

fn cxx_runtime() -> &'static str {
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    match os.as_str() {
        "macos" | "ios" | "freebsd" | "openbsd" => "c++",
        _ => "stdc++",
    }
}

/// A tool named by an environment variable: the program and any arguments that follow it.
fn tool_from_env(var: &str, default: &str) -> Vec<String> {
    let value = env::var(var).ok().filter(|v| !v.trim().is_empty());
    let parts: Vec<String> = value
        .as_deref()
        .unwrap_or(default)
        .split_whitespace()
        .map(str::to_owned)
        .collect();
    parts
}

fn walk(dir: &Path, out: &mut Vec<PathBuf>) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(d) = pending.pop() {
        let entries = fs::read_dir(&d).unwrap_or_else(|e| panic!("reading {}: {e}", d.display()));
        for entry in entries {
            let path = entry.expect("directory entry").path();
            if path.is_dir() {
                pending.push(path);
            } else {
                out.push(path);
            }
        }
    }
}

fn mtime(p: &Path) -> Option<SystemTime> {
    fs::metadata(p).and_then(|m| m.modified()).ok()
}

/// Whether `obj` is newer than its source and every file its dependency file lists.
fn up_to_date(src: &Path, obj: &Path) -> bool {
    let Some(built) = mtime(obj) else {
        return false;
    };
    let Ok(deps) = fs::read_to_string(obj.with_extension("d")) else {
        return false;
    };
    if mtime(src).is_none_or(|t| t > built) {
        return false;
    }
    depfile_inputs(&deps)
        .iter()
        .all(|dep| mtime(Path::new(dep)).is_some_and(|t| t <= built))
}

/// The inputs listed in a make-style dependency file (`obj: a b \` ...; `\ ` is a space).
fn depfile_inputs(text: &str) -> Vec<String> {
    let body = match text.find(": ") {
        Some(i) => &text[i + 2..],
        None => return Vec::new(),
    };
    let mut out = Vec::new();
    let mut cur = String::new();
    let mut chars = body.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                cur.push(' ');
                chars.next();
            }
            '\\' if matches!(chars.peek(), Some('\n') | Some('\r')) => {}
            c if c.is_whitespace() => {
                if !cur.is_empty() {
                    out.push(std::mem::take(&mut cur));
                }
            }
            c => cur.push(c),
        }
    }
    if !cur.is_empty() {
        out.push(cur);
    }
    out
}

fn compile_all(compiler: &[String], flags: &[OsString], jobs: &[&(PathBuf, PathBuf)]) {
    if jobs.is_empty() {
        return;
    }
    let threads = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or_else(|| thread::available_parallelism().map_or(4, |n| n.get()))
        .clamp(1, jobs.len());
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some((src, obj)) = jobs.get(i).copied() else {
                    break;
                };
                let mut cmd = Command::new(&compiler[0]);
                cmd.args(&compiler[1..])
                    .args(flags)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(obj.with_extension("d"))
                    .arg("-c")
                    .arg(src)
                    .arg("-o")
                    .arg(obj)
                    .stdin(Stdio::null());
                match cmd.output() {
                    Ok(out) => {
                        let stderr = String::from_utf8_lossy(&out.stderr);
                        if out.status.success() {
                            // Warnings: shown by cargo, though the build goes on.
                            for line in stderr.lines() {
                                println!("cargo::warning={line}");
                            }
                        } else {
                            let _ = fs::remove_file(obj);
                            failures.lock().unwrap().push(format!(
                                "compiling {} failed ({}):\n{stderr}",
                                src.display(),
                                out.status
                            ));
                        }
                    }
                    Err(e) => failures.lock().unwrap().push(format!(
                        "could not run the C++ compiler `{}`: {e}",
                        compiler[0]
                    )),
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        panic!("building the engine failed:\n{}", failures.join("\n"));
    }
}

fn run_checked(cmd: &mut Command, what: &str) {
    match cmd.stdin(Stdio::null()).output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => panic!(
            "{what} failed ({}): {}{}",
            out.status,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        ),
        Err(e) => panic!("{what}: could not run {:?}: {e}", cmd.get_program()),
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
        .is_ok_and(|s| s.success())
}
