//! Compiles the C++ engine for a cargo build script: the root crate's (the macro) and the
//! command-line tool's (`logweave-expand/`) both reach this file with `#[path]`, so the two
//! compile the same sources the same way.
//!
//! The sources are compiled as a few unity translation units, generated in `OUT_DIR`, each
//! including a run of the sources in path order: the standard and engine headers, which cost
//! most of a small file's compile time, are then parsed once per unit instead of once per
//! file. The runs are balanced by an estimate of each file's compile time (`code_weights`),
//! as many as there are compilers the build may run at once (below), up to `MAX_UNITS`, and
//! compiled in parallel. Names in anonymous namespaces, `static` functions and macros of one
//! source are therefore seen by the sources after it in its unit: they must be unique across
//! the engine (or `#undef`ed at the end of the file).
//! Sources outside the engine (the tool's) are compiled one per unit.
//!
//! Compiler: `CXX` (which may carry arguments, e.g. `ccache g++`), else `c++`; archiver: `AR`,
//! else `ar`. Jobs: with cargo's (or make's) jobserver (`cargo_build/jobserver.rs`), the
//! first compiler runs on the build script's own token and each further one holds a token of
//! the jobserver, so that the build as a whole keeps to its `-j`; the engine is split into one
//! unit for the build script's own token and one for each token free when it starts (1 when
//! the build is busy, `MAX_UNITS` when it is idle). Without a jobserver (on Windows, or run by another
//! tool): `NUM_JOBS` compilers at once, else the available parallelism, and as many units. A
//! unit is recompiled only when its object is missing, when the unit, one of its sources or
//! one of the headers they included (from the compiler's dependency file) is newer, or when
//! the command line changed; a rebuild keeps the previous build's number of units, so that
//! only the units of the changed sources are compiled again.
//!
//! A failure (no compiler, a compile error, no archiver) is reported once on standard error
//! and ends the build script with status 1, without a panic's backtrace.
//!
//! Compiled by Rust 1.63 and later: no `let ... else`, no `is_some_and`, and `cargo:` lines,
//! which every cargo reads.

#[path = "cargo_build/jobserver.rs"]
mod jobserver;

use std::collections::{HashMap, HashSet};
use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::sync::mpsc;
use std::thread;
use std::time::{Duration, SystemTime};

use jobserver::{Client, Token};

/// More units than this mostly add header parsing: measured with 8 jobs, 10 units took as
/// long as 8 and a quarter more CPU time; the slowest unit is then bound by the headers it
/// includes more than by its share of the code.
const MAX_UNITS: usize = 8;

/// The files under `dir`, in path order.
pub fn files_under(dir: &Path) -> Vec<PathBuf> {
    let mut files = Vec::new();
    walk(dir, &mut files);
    files.sort();
    files
}

/// The `.cpp` files among `files`.
pub fn cpp_files(files: Vec<PathBuf>) -> Vec<PathBuf> {
    files
        .into_iter()
        .filter(|f| f.extension().map_or(false, |e| e == "cpp"))
        .collect()
}

/// Compiles `unity` (engine sources, grouped into unity units) and `separate` (one unit each)
/// with `include_root` on the include path into `OUT_DIR/lib{name}.a`, and has cargo link it
/// and the C++ standard library. `watched` (the files read and their folders) are announced
/// with `cargo:rerun-if-changed` once the library is built: a failed build script runs again
/// anyway, and its report then is not buried under them.
pub fn build_static_library(
    name: &str,
    include_root: &Path,
    unity: &[PathBuf],
    separate: &[PathBuf],
    watched: &[PathBuf],
) {
    for var in ["CXX", "AR"] {
        println!("cargo:rerun-if-env-changed={var}");
    }
    let out_dir =
        PathBuf::from(env::var_os("OUT_DIR").unwrap_or_else(|| fail("OUT_DIR is not set")));
    if unity.is_empty() {
        fail(&format!("no C++ sources under {}", include_root.display()));
    }
    let unit_root = out_dir.join(format!("{name}-unity"));
    fs::create_dir_all(&unit_root)
        .unwrap_or_else(|e| fail(&format!("creating {}: {e}", unit_root.display())));
    let client = jobserver::from_env();
    let slots = Slots::new(client.as_ref());
    let count_path = unit_root.join("units.txt");
    let parts = match fs::read_to_string(&count_path)
        .ok()
        .and_then(|s| s.trim().parse().ok())
    {
        Some(previous) if unit_root.join("unit0.o").is_file() => previous,
        _ => slots.fit(MAX_UNITS),
    };
    let weights = code_weights(unity, include_root);
    let mut members: Vec<Vec<PathBuf>> = balanced_runs(&weights, parts)
        .into_iter()
        .map(|run| unity[run].to_vec())
        .collect();
    members.extend(separate.iter().map(|s| vec![s.clone()]));
    let units: Vec<Unit> = members
        .into_iter()
        .enumerate()
        .map(|(i, members)| {
            let unit = Unit {
                src: unit_root.join(format!("unit{i}.cpp")),
                obj: unit_root.join(format!("unit{i}.o")),
                members,
            };
            write_if_changed(&unit.src, &unit_text(&unit.members));
            unit
        })
        .collect();
    write_if_changed(&count_path, &parts.to_string());

    let compiler = tool_from_env("CXX", "c++");
    let flags = compile_flags(include_root);
    let stamp = format!("{compiler:?} {flags:?}");
    let stamp_path = unit_root.join("command.txt");
    let same_command = fs::read_to_string(&stamp_path).map_or(false, |s| s == stamp);
    let stale: Vec<&Unit> = units
        .iter()
        .filter(|u| !same_command || !up_to_date(&u.src, &u.obj))
        .collect();

    compile_all(&compiler, &flags, &stale, slots, include_root);
    fs::write(&stamp_path, &stamp)
        .unwrap_or_else(|e| fail(&format!("writing {}: {e}", stamp_path.display())));

    let lib = out_dir.join(format!("lib{name}.a"));
    let _ = fs::remove_file(&lib);
    let ar = tool_from_env("AR", "ar");
    let mut cmd = Command::new(&ar[0]);
    cmd.args(&ar[1..]).arg("crs").arg(&lib);
    for unit in &units {
        cmd.arg(&unit.obj);
    }
    archive(&mut cmd, &ar[0]);

    for path in watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={name}");
    println!("cargo:rustc-link-lib=dylib={}", cxx_runtime());
}

/// Ends the build script with `message` as its error: once, on standard error, status 1.
pub fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}

/// What to say when the C++ compiler cannot be started.
fn no_compiler_message(compiler: &[String], error: &std::io::Error) -> String {
    let package = env::var("CARGO_PKG_NAME").unwrap_or_else(|_| "this crate".into());
    let chosen = if env::var("CXX").map_or(false, |v| !v.trim().is_empty()) {
        format!("the compiler that `CXX` names, `{}`", compiler.join(" "))
    } else {
        "`c++`, the default when `CXX` is not set".to_owned()
    };
    let why = if error.kind() == ErrorKind::NotFound {
        "not found".to_owned()
    } else {
        error.to_string()
    };
    format!(
        "could not run the C++ compiler `{program}`: {why}\n\
         \n\
         {package} compiles its engine, written in C++20, with {chosen}.\n\
         Set `CXX` to choose another one, e.g. `CXX=clang++ cargo build`, or install one:\n\
         \x20 Debian, Ubuntu:  sudo apt-get install g++\n\
         \x20 Fedora:          sudo dnf install gcc-c++\n\
         \x20 macOS:           xcode-select --install   (the Command Line Tools: clang++)\n\
         The engine needs GCC 10 or later, Clang 12 or later, or another compiler with C++20.",
        program = compiler[0],
    )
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
            .unwrap_or_else(|| fail(&format!("{} is not UTF-8", m.display())));
        if path.contains(['"', '\n', '\r']) {
            fail(&format!(
                "cannot include {path:?} from a unity translation unit"
            ));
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
    if fs::read_to_string(path).map_or(false, |old| old == text) {
        return;
    }
    fs::write(path, text).unwrap_or_else(|e| fail(&format!("writing {}: {e}", path.display())));
}

/// Estimates of the compile time of each source inside a unit, from its statements and
/// declarations (`;`): its own, an eighth of those in the engine headers it includes (directly
/// or not: a file using the heavier interfaces instantiates more templates per statement,
/// though the unit parses each header once), and a fixed share for what any file brings.
/// Bytes would be misleading: the Unicode tables are large but are only data. Measured with
/// g++ 12 at `-Og`, 8 units, each compiled alone, 5 times: the slowest unit took 1.35 s
/// [1.28 .. 1.39] with an eighth, 1.55 s [1.52 .. 1.75] with a half, 1.59 s with none, for
/// the same 8.7 s of CPU in all.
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
            PER_FILE + own + included / 8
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

/// `-Og` when cargo builds the crate without optimisation (`OPT_LEVEL` 0: dev builds, and
/// release builds of a crate that uses the macro, since cargo builds procedural macros with
/// the profile's `build-override`, unoptimised by default), `-O1` otherwise. Measured with g++
/// 12 by callgrind over the 300 functions of `scripts/bench-expand.sh 300`
/// (`scripts/profile-expand.sh`): the engine takes 333k instructions a call at `-Og` and 253k
/// at `-O1`, of a whole call's 1198k and 1112k (the rest is the bridge and the compiler's side
/// of its calls), while `-O1` makes a clean dev build several seconds of CPU longer
/// (`scripts/bench-build-time.sh`). What `-O1` saves, 7% of a call, pays for that only past
/// some hundred thousand expanded functions.
fn compile_flags(src_root: &Path) -> Vec<OsString> {
    let optimised = env::var("OPT_LEVEL").map_or(false, |l| l != "0");
    let mut flags: Vec<OsString> = [
        "-std=c++20",
        "-Wall",
        "-Wextra",
        "-fPIC",
        // Inside the compiler a failed assert would abort the user's build; without asserts
        // every such check has a defined fallback, and anything thrown is caught at the C
        // interface and reported as an internal error with the item kept.
        "-DNDEBUG",
        if optimised { "-O1" } else { "-Og" },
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
        let entries =
            fs::read_dir(&d).unwrap_or_else(|e| fail(&format!("reading {}: {e}", d.display())));
        for entry in entries {
            let path = entry
                .unwrap_or_else(|e| fail(&format!("reading {}: {e}", d.display())))
                .path();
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
    let older = |p: &Path, built: SystemTime| mtime(p).map_or(false, |t| t <= built);
    match (mtime(obj), fs::read_to_string(obj.with_extension("d"))) {
        (Some(built), Ok(deps)) => {
            older(src, built)
                && depfile_inputs(&deps)
                    .iter()
                    .all(|dep| older(Path::new(dep), built))
        }
        _ => false,
    }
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

/// How often units waiting for a slot look for a token that another job of the build gave
/// back: a read of the jobserver that does not wait, so this costs next to nothing.
const TOKEN_POLL: Duration = Duration::from_millis(20);

/// Where the compilers' slots come from: with a jobserver, the build script's own token and
/// one token for each further compiler; without, `NUM_JOBS` (else the available parallelism).
struct Slots<'a> {
    client: Option<&'a Client>,
    /// Slots that need no token: the own token, or the fixed number.
    own: usize,
    /// Tokens held but not in use.
    spare: Vec<Token<'a>>,
}

/// A slot in use: the own one (or one of the fixed number), or a token of the jobserver.
enum Slot<'a> {
    Own,
    Token(Token<'a>),
}

impl<'a> Slots<'a> {
    fn new(client: Option<&'a Client>) -> Slots<'a> {
        let own = match client {
            Some(_) => 1,
            None => env::var("NUM_JOBS")
                .ok()
                .and_then(|n| n.parse::<usize>().ok())
                .unwrap_or_else(|| thread::available_parallelism().map_or(4, |n| n.get()))
                .max(1),
        };
        Slots {
            client,
            own,
            spare: Vec::new(),
        }
    }

    /// How many compilers may run now, at most `cap`: the own slots and the tokens that are
    /// free at once. The tokens go back at once: until the compiles start, the build script
    /// may still end with an error (`fail` exits, and no destructor runs then), and they are
    /// taken again a few milliseconds later.
    fn fit(&self, cap: usize) -> usize {
        let mut free = Vec::new();
        if let Some(client) = self.client {
            while self.own + free.len() < cap {
                match client.try_acquire() {
                    Some(token) => free.push(token),
                    None => break,
                }
            }
        }
        (self.own + free.len()).clamp(1, cap.max(1))
    }

    /// A free slot, if there is one now (a token is never waited for).
    fn take(&mut self) -> Option<Slot<'a>> {
        if self.own > 0 {
            self.own -= 1;
            return Some(Slot::Own);
        }
        if let Some(token) = self.spare.pop() {
            return Some(Slot::Token(token));
        }
        self.client?.try_acquire().map(Slot::Token)
    }

    /// A slot whose compiler ended: kept for the next one if `more` are waiting, else its token
    /// goes back to the jobserver.
    fn give_back(&mut self, slot: Slot<'a>, more: bool) {
        match slot {
            Slot::Own => self.own += 1,
            Slot::Token(token) if more => self.spare.push(token),
            Slot::Token(_) => {}
        }
    }
}

/// Compiles `units`, as many at a time as `slots` allow. The first failure to start the
/// compiler, or every distinct compiler error (units that fail alike are named together), ends
/// the build script, once every token is back.
fn compile_all(
    compiler: &[String],
    flags: &[OsString],
    units: &[&Unit],
    mut slots: Slots,
    src_root: &Path,
) {
    let mut not_started = None::<std::io::Error>;
    // (compiler output, status, the units that failed with it)
    let mut failures = Vec::<(String, String, Vec<String>)>::new();
    let (done, finished) = mpsc::channel();
    thread::scope(|scope| {
        let mut next = 0;
        let mut running = 0;
        loop {
            while next < units.len() && not_started.is_none() {
                let slot = match slots.take() {
                    Some(slot) => slot,
                    None => break,
                };
                let unit = units[next];
                next += 1;
                running += 1;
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
                let done = done.clone();
                scope.spawn(move || {
                    let out = cmd.output();
                    // The slot travels back with the result; a token dropped on the way
                    // (the receiver gone) is given back by its drop.
                    let _ = done.send((unit, out, slot));
                });
            }
            if running == 0 {
                break;
            }
            // Units still waiting for a slot look for a token freed elsewhere in the build
            // every few milliseconds; otherwise the next compile to end is waited for.
            let waiting = next < units.len() && not_started.is_none() && slots.client.is_some();
            let result = if waiting {
                finished.recv_timeout(TOKEN_POLL)
            } else {
                finished
                    .recv()
                    .map_err(|_| mpsc::RecvTimeoutError::Disconnected)
            };
            let (unit, out, slot) = match result {
                Ok(result) => result,
                Err(mpsc::RecvTimeoutError::Timeout) => continue,
                Err(mpsc::RecvTimeoutError::Disconnected) => break,
            };
            running -= 1;
            slots.give_back(slot, next < units.len() && not_started.is_none());
            let out = match out {
                Ok(out) => out,
                Err(e) => {
                    // No unit can be compiled: the others are not tried.
                    not_started.get_or_insert(e);
                    continue;
                }
            };
            let stderr = String::from_utf8_lossy(&out.stderr).into_owned();
            if out.status.success() {
                // Warnings: shown by cargo, though the build goes on.
                for line in stderr.lines() {
                    println!("cargo:warning={line}");
                }
                continue;
            }
            let _ = fs::remove_file(&unit.obj);
            let members: Vec<String> = unit
                .members
                .iter()
                .map(|m| m.strip_prefix(src_root).unwrap_or(m).display().to_string())
                .collect();
            let name = unit.src.file_name().unwrap_or_default().to_string_lossy();
            let what = format!("{name} ({})", members.join(", "));
            let status = out.status.to_string();
            match failures.iter_mut().find(|f| f.0 == stderr && f.1 == status) {
                Some(f) => f.2.push(what),
                None => failures.push((stderr, status, vec![what])),
            }
        }
    });
    // Every token back before the build script can end.
    drop(slots);
    if let Some(e) = not_started {
        fail(&no_compiler_message(compiler, &e));
    }
    if failures.is_empty() {
        return;
    }
    let folder = units[0].src.parent().unwrap_or(Path::new("")).display();
    let mut message = format!(
        "compiling the engine with `{}` failed (the units are in {folder})",
        compiler.join(" ")
    );
    for (stderr, status, failed) in &mut failures {
        failed.sort();
        let which = if failed.len() == units.len() && units.len() > 1 {
            format!("every unit ({})", units.len())
        } else {
            failed.join(", ")
        };
        message.push_str(&format!("\n\n{which} ({status}):\n{stderr}"));
    }
    message.push_str(
        "\nThe engine needs a C++20 compiler: GCC 10 or later, Clang 12 or later; `CXX` chooses \
         another one.",
    );
    fail(&message);
}

/// Runs the archiver; ends the build script when it cannot be started or fails.
fn archive(cmd: &mut Command, program: &str) {
    match cmd.stdin(Stdio::null()).output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "archiving the engine with `{program}` failed ({}):\n{}{}",
            out.status,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => fail(&format!(
            "could not run the archiver `{program}`: {e}\n\
             `AR` chooses another one; `ar` comes with binutils (Debian, Ubuntu: \
             sudo apt-get install binutils; Fedora: sudo dnf install binutils; macOS: \
             xcode-select --install)."
        )),
    }
}
