//! Builds the C++ engine (every `.cpp` under `engine/src`) into a static library that the
//! macro links, and probes whether the compiler lets the macro join spans.
//!
//! The engine is compiled as a few unity translation units, generated in `OUT_DIR`, each
//! including a run of the sources in path order: the standard and engine headers, which cost
//! most of a small file's compile time, are then parsed once per unit instead of once per
//! file. The runs are balanced by an estimate of each file's compile time (`code_weights`),
//! one per job up to `MAX_UNITS`, and compiled in parallel. Names in anonymous namespaces,
//! `static` functions and macros of one source are therefore seen by the sources after it in
//! its unit: they must be unique across the engine (or `#undef`ed at the end of the file).
//!
//! Compiler: `CXX` (which may carry arguments, e.g. `ccache g++`), else `c++`; archiver: `AR`,
//! else `ar`. Jobs: `NUM_JOBS` (set by cargo from `-j`), else the available parallelism. A
//! unit is recompiled only when its object is missing, when the unit, one of its sources or
//! one of the headers they included (from the compiler's dependency file) is newer, or when
//! the command line changed.

use std::collections::{HashMap, HashSet};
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

/// More units than this mostly add header parsing: measured with 8 jobs, 10 units took as
/// long as 8 and a quarter more CPU time; the slowest unit is then bound by the headers it
/// includes more than by its share of the code.
const MAX_UNITS: usize = 8;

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

    // The probe runs rustc; it overlaps with the C++ compiler.
    let probe = {
        let out_dir = out_dir.clone();
        thread::spawn(move || probe_span_join(&out_dir))
    };

    let src_root = manifest_dir.join("engine").join("src");
    println!("cargo::rerun-if-changed={}", src_root.display());
    let mut files = Vec::new();
    walk(&src_root, &mut files);
    files.sort();
    for f in &files {
        println!("cargo::rerun-if-changed={}", f.display());
    }
    let sources: Vec<PathBuf> = files
        .into_iter()
        .filter(|f| f.extension().is_some_and(|e| e == "cpp"))
        .collect();
    if sources.is_empty() {
        panic!("no C++ sources under {}", src_root.display());
    }

    let unit_root = out_dir.join("engine-unity");
    fs::create_dir_all(&unit_root).expect("create the unity directory");
    let jobs = job_count();
    let weights = code_weights(&sources, &src_root);
    let runs = balanced_runs(&weights, jobs.min(MAX_UNITS));
    let units: Vec<Unit> = runs
        .iter()
        .enumerate()
        .map(|(i, run)| {
            let unit = Unit {
                src: unit_root.join(format!("unit{i}.cpp")),
                obj: unit_root.join(format!("unit{i}.o")),
                members: sources[run.clone()].to_vec(),
            };
            write_if_changed(&unit.src, &unit_text(&unit.members));
            unit
        })
        .collect();

    let compiler = tool_from_env("CXX", "c++");
    let flags = compile_flags(&src_root);
    let stamp = format!("{compiler:?} {flags:?}");
    let stamp_path = unit_root.join("command.txt");
    let same_command = fs::read_to_string(&stamp_path).is_ok_and(|s| s == stamp);
    let stale: Vec<&Unit> = units
        .iter()
        .filter(|u| !same_command || !up_to_date(&u.src, &u.obj))
        .collect();

    compile_all(&compiler, &flags, &stale, jobs, &src_root);
    fs::write(&stamp_path, &stamp).expect("write command stamp");

    let lib = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&lib);
    let ar = tool_from_env("AR", "ar");
    let mut cmd = Command::new(&ar[0]);
    cmd.args(&ar[1..]).arg("crs").arg(&lib);
    for unit in &units {
        cmd.arg(&unit.obj);
    }
    run_checked(&mut cmd, "archiving the engine");

    if probe.join().unwrap_or(false) {
        println!("cargo::rustc-cfg=lw_span_join");
    }
    println!("cargo::rustc-link-search=native={}", out_dir.display());
    println!("cargo::rustc-link-lib=static={LIB_NAME}");
    println!("cargo::rustc-link-lib=dylib={}", cxx_runtime());
}

/// A generated translation unit: `src` includes `members`, in order, and compiles to `obj`.
struct Unit {
    src: PathBuf,
    obj: PathBuf,
    members: Vec<PathBuf>,
}

fn unit_text(members: &[PathBuf]) -> String {
    let mut text = String::from(
        "// Generated by the build script: one unity translation unit of the engine.\n",
    );
    for m in members {
        let path = m
            .to_str()
            .unwrap_or_else(|| panic!("{} is not UTF-8", m.display()));
        if path.contains(['"', '\n', '\r']) {
            panic!("cannot include {path:?} from a unity translation unit");
        }
        let path = if cfg!(windows) {
            path.replace('\\', "/")
        } else {
            path.to_owned()
        };
        text.push_str(&format!("#include \"{path}\"\n"));
    }
    text
}

/// Writes `text` unless the file already holds it, so that an unchanged unit keeps its time
/// and its object stays up to date.
fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).is_ok_and(|old| old == text) {
        return;
    }
    fs::write(path, text).unwrap_or_else(|e| panic!("writing {}: {e}", path.display()));
}

/// Estimates of the compile time of each source inside a unit, from its statements and
/// declarations (`;`): its own, half of those in the engine headers it includes (directly or
/// not: a file using the heavier interfaces instantiates more templates per statement), and a
/// fixed share for what any file brings. Bytes would be misleading: the Unicode tables are
/// large but are only data.
fn code_weights(sources: &[PathBuf], src_root: &Path) -> Vec<u64> {
    const PER_FILE: u64 = 100;
    let mut headers: HashMap<PathBuf, (u64, Vec<PathBuf>)> = HashMap::new();
    sources
        .iter()
        .map(|src| {
            let (own, mut pending) = scan_source(src, src_root);
            let mut seen: HashSet<PathBuf> = HashSet::new();
            let mut included = 0;
            while let Some(h) = pending.pop() {
                if !seen.insert(h.clone()) {
                    continue;
                }
                let (count, includes) = headers
                    .entry(h.clone())
                    .or_insert_with(|| scan_source(&h, src_root));
                included += *count;
                pending.extend(includes.iter().cloned());
            }
            PER_FILE + own + included / 2
        })
        .collect()
}

/// The number of `;` in a file, and the engine files it includes (`#include "..."`, relative
/// to `engine/src` or to the file's folder).
fn scan_source(path: &Path, src_root: &Path) -> (u64, Vec<PathBuf>) {
    let text = fs::read_to_string(path).unwrap_or_default();
    let count = text.bytes().filter(|&b| b == b';').count() as u64;
    let includes = text
        .lines()
        .filter_map(|line| {
            let rest = line.trim_start().strip_prefix('#')?.trim_start();
            let rest = rest
                .strip_prefix("include")?
                .trim_start()
                .strip_prefix('"')?;
            let name = &rest[..rest.find('"')?];
            [src_root.join(name), path.parent()?.join(name)]
                .into_iter()
                .find(|p| p.is_file())
        })
        .collect();
    (count, includes)
}

/// Splits `0..weights.len()` into at most `parts` consecutive runs, none empty, so that the
/// heaviest run is as light as possible. Consecutive files in path order share a folder and
/// so most of their headers, which keeps each unit's header set small.
fn balanced_runs(weights: &[u64], parts: usize) -> Vec<std::ops::Range<usize>> {
    let n = weights.len();
    let parts = parts.clamp(1, n.max(1));
    let mut prefix = vec![0u64; n + 1];
    for (i, w) in weights.iter().enumerate() {
        prefix[i + 1] = prefix[i] + w;
    }
    // best[k][i]: the lightest possible heaviest run when the first `i` files form `k` runs;
    // cut[k][i]: where the last of those runs starts.
    let mut best = vec![vec![u64::MAX; n + 1]; parts + 1];
    let mut cut = vec![vec![0usize; n + 1]; parts + 1];
    best[0][0] = 0;
    for k in 1..=parts {
        for i in k..=n {
            for j in (k - 1)..i {
                if best[k - 1][j] == u64::MAX {
                    continue;
                }
                let cost = best[k - 1][j].max(prefix[i] - prefix[j]);
                if cost < best[k][i] {
                    best[k][i] = cost;
                    cut[k][i] = j;
                }
            }
        }
    }
    let mut runs = Vec::with_capacity(parts);
    let mut end = n;
    for k in (1..=parts).rev() {
        let start = cut[k][end];
        runs.push(start..end);
        end = start;
    }
    runs.reverse();
    runs
}

fn job_count() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or_else(|| thread::available_parallelism().map_or(4, |n| n.get()))
        .max(1)
}

/// `-Og` for dev builds, `-O1` for release builds. Measured with g++ 12 on the unity units:
/// `-Og` compiles in less time than `-O0` (it emits less code) and expands about six times
/// faster; `-O1` costs about 40% more compile time than `-Og` for about 1.5 times its speed,
/// `-O2` another 25% for 6% more. Compared with a user crate's own compile, even `-Og` makes
/// the expansion a small share (about 0.13 ms per function).
fn compile_flags(src_root: &Path) -> Vec<OsString> {
    let release = env::var("PROFILE").is_ok_and(|p| p == "release");
    let mut flags: Vec<OsString> = [
        "-std=c++20",
        "-Wall",
        "-Wextra",
        "-fPIC",
        // Inside the compiler a failed assert would abort the user's build; without asserts
        // every such check has a defined fallback, and anything thrown is caught at the C
        // interface and reported as an internal error with the item kept.
        "-DNDEBUG",
        if release { "-O1" } else { "-Og" },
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

fn compile_all(
    compiler: &[String],
    flags: &[OsString],
    units: &[&Unit],
    jobs: usize,
    src_root: &Path,
) {
    if units.is_empty() {
        return;
    }
    let threads = jobs.clamp(1, units.len());
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(unit) = units.get(i).copied() else {
                    break;
                };
                let mut cmd = Command::new(&compiler[0]);
                cmd.args(&compiler[1..])
                    .args(flags)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(unit.obj.with_extension("d"))
                    .arg("-c")
                    .arg(&unit.src)
                    .arg("-o")
                    .arg(&unit.obj)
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
                            let _ = fs::remove_file(&unit.obj);
                            let members: Vec<String> = unit
                                .members
                                .iter()
                                .map(|m| {
                                    m.strip_prefix(src_root).unwrap_or(m).display().to_string()
                                })
                                .collect();
                            failures.lock().unwrap().push(format!(
                                "compiling {} ({}) failed ({}):\n{stderr}",
                                unit.src.display(),
                                members.join(", "),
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
