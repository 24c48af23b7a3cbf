//! The macro inside the real compiler, under load: nesting and sizes up to where the compiler
//! itself gives up, the forced internal failure on items of every kind, and the parallel front
//! end of the nightly compiler.
//!
//! Depth and size are measured against an attribute that hands its item back unchanged
//! (written here as a small procedural-macro crate): wherever the compiler survives with that
//! one, it must survive with ours, on its default stack.

use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

mod support;
use support::{errors, rustflags, stderr};

/// The scratch folder of these tests.
fn scratch() -> PathBuf {
    Path::new(env!("CARGO_TARGET_TMPDIR")).join("robustness")
}

/// The attribute that returns its item unchanged, as a crate of its own. Written once per run:
/// the tests run in parallel, and a second write would truncate the manifest while another
/// test's cargo reads it.
fn identity_crate() -> PathBuf {
    static WRITTEN: std::sync::Once = std::sync::Once::new();
    let dir = scratch().join("identity");
    WRITTEN.call_once(|| {
        fs::create_dir_all(dir.join("src")).unwrap();
        fs::write(
            dir.join("Cargo.toml"),
            "[package]\nname = \"identity\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
             [workspace]\n\n[lib]\nproc-macro = true\n",
        )
        .unwrap();
        fs::write(
            dir.join("src/lib.rs"),
            "extern crate proc_macro;\n\
             use proc_macro::TokenStream;\n\
             #[proc_macro_attribute]\n\
             pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream { item }\n",
        )
        .unwrap();
    });
    dir
}

/// A crate depending on this crate, the framework and the identity attribute, with the given
/// files (paths under the crate's folder); `src/bin/NAME.rs` files are its binaries.
fn fixture(name: &str, files: &[(String, String)]) -> PathBuf {
    let root = scratch().join(name);
    let _ = fs::remove_dir_all(root.join("src"));
    fs::create_dir_all(root.join("src/bin")).unwrap();
    let here = Path::new(env!("CARGO_MANIFEST_DIR"));
    let manifest = format!(
        "[package]\n\
         name = \"{name}\"\n\
         version = \"0.0.0\"\n\
         edition = \"2021\"\n\
         publish = false\n\n\
         [workspace]\n\n\
         [dependencies]\n\
         logweave_attributes = {{ path = '{}' }}\n\
         logweave = {{ path = '{}' }}\n\
         identity = {{ path = '{}' }}\n",
        here.display(),
        here.join("logweave").display(),
        identity_crate().display()
    );
    fs::write(root.join("Cargo.toml"), manifest).unwrap();
    for (path, text) in files {
        let path = root.join(path);
        fs::create_dir_all(path.parent().unwrap()).unwrap();
        fs::write(path, text).unwrap();
    }
    root
}

/// `cargo ARGS` in `dir` with the cargo that runs these tests (or `cargo` as given), the
/// build folder `target` shared by fixtures built the same way, and no inherited stack size.
fn cargo(
    cargo: &mut Command,
    dir: &Path,
    target: &str,
    args: &[&str],
    env: &[(&str, &str)],
) -> Output {
    let (subcommand, rest) = args.split_first().expect("a cargo subcommand");
    cargo
        .current_dir(dir)
        .arg(subcommand)
        .arg("--offline")
        .arg("--target-dir")
        .arg(scratch().join(target))
        .args(rest)
        .env("CARGO_TERM_COLOR", "never")
        .env_remove("CARGO_TARGET_DIR")
        .env_remove("RUST_MIN_STACK");
    for (k, v) in env {
        cargo.env(k, v);
    }
    cargo.output().expect("run cargo")
}

fn build(dir: &Path, target: &str, args: &[&str], env: &[(&str, &str)]) -> Output {
    let mut all = vec!["build"];
    all.extend_from_slice(args);
    cargo(&mut Command::new(env!("CARGO")), dir, target, &all, env)
}

/// The last lines of a compiler's output, enough to see why it failed.
fn tail(out: &Output) -> String {
    let err = stderr(out);
    let lines: Vec<&str> = err.lines().collect();
    lines[lines.len().saturating_sub(12)..].join("\n")
}

/// One function, `f`, that `main` calls and prints; `attr` is `identity::instrument` or
/// `logweave_attributes::instrument` (with arguments, if any).
struct Shape {
    name: &'static str,
    /// The source of a binary at size `n`, its attribute `attr`.
    source: fn(attr: &str, n: usize) -> String,
    sizes: &'static [usize],
}

const PRELUDE: &str = "#![allow(unused)]\nmacro_rules! ignore { ($($t:tt)*) => { 0 } }\n";

const SHAPES: &[Shape] = &[
    Shape {
        name: "nested groups in a macro call",
        source: |attr, n| {
            format!(
                "{PRELUDE}#[{attr}]\nfn f() -> u32 {{ ignore!({}x{}) }}\n\
                 fn main() {{ println!(\"{{}}\", f()); }}\n",
                "(".repeat(n),
                ")".repeat(n)
            )
        },
        sizes: &[1_000, 5_000, 10_000, 20_000, 50_000, 100_000],
    },
    Shape {
        name: "nested blocks",
        source: |attr, n| {
            format!(
                "{PRELUDE}#[{attr}]\nfn f() -> u32 {{ {}0{} }}\n\
                 fn main() {{ println!(\"{{}}\", f()); }}\n",
                "{".repeat(n),
                "}".repeat(n)
            )
        },
        sizes: &[100, 500, 1_000, 5_000],
    },
    Shape {
        name: "parameters (skip_all)",
        source: |attr, n| {
            let attr = attr.replace(
                "logweave_attributes::instrument",
                "logweave_attributes::instrument(skip_all)",
            );
            let params: Vec<String> = (0..n).map(|i| format!("a{i}: u32")).collect();
            let args: Vec<String> = (0..n).map(|i| i.to_string()).collect();
            format!(
                "{PRELUDE}#[{attr}]\nfn f({}) -> u32 {{ a{} }}\n\
                 fn main() {{ println!(\"{{}}\", f({})); }}\n",
                params.join(", "),
                n - 1,
                args.join(", ")
            )
        },
        sizes: &[1_000, 50_000],
    },
    Shape {
        name: "parameters recorded as fields",
        source: |attr, n| {
            let params: Vec<String> = (0..n).map(|i| format!("a{i}: u32")).collect();
            let args: Vec<String> = (0..n).map(|i| i.to_string()).collect();
            format!(
                "{PRELUDE}#[{attr}]\nfn f({}) -> u32 {{ a{} }}\n\
                 fn main() {{ println!(\"{{}}\", f({})); }}\n",
                params.join(", "),
                n - 1,
                args.join(", ")
            )
        },
        // The framework's `span!` reads its fields recursively: past about 120 of them the
        // compiler's recursion limit stops it, whatever the attribute made.
        sizes: &[100],
    },
    Shape {
        name: "statements",
        source: |attr, n| {
            let mut body = String::new();
            for i in 0..n {
                let _ = writeln!(body, "    let x{i}: u32 = {i};");
            }
            format!(
                "{PRELUDE}#[{attr}]\nfn f() -> u32 {{\n{body}    x{}\n}}\n\
                 fn main() {{ println!(\"{{}}\", f()); }}\n",
                n - 1
            )
        },
        sizes: &[1_000, 5_000, 10_000],
    },
    Shape {
        name: "doc comment lines",
        source: |attr, n| {
            format!(
                "{PRELUDE}{}#[{attr}]\nfn f() -> u32 {{ 7 }}\n\
                 fn main() {{ println!(\"{{}}\", f()); }}\n",
                "/// A line of documentation.\n".repeat(n)
            )
        },
        sizes: &[50_000],
    },
];

#[test]
fn answers_wherever_the_compiler_survives_an_identity_attribute() {
    let mut files = Vec::new();
    let mut bins = Vec::new();
    for (s, shape) in SHAPES.iter().enumerate() {
        for &n in shape.sizes {
            for (who, attr) in [
                ("identity", "identity::instrument"),
                ("ours", "logweave_attributes::instrument"),
            ] {
                let bin = format!("{who}_{s}_{n}");
                files.push((format!("src/bin/{bin}.rs"), (shape.source)(attr, n)));
                bins.push(bin);
            }
        }
    }
    let dir = fixture("sizes", &files);
    let mut report = String::new();
    let mut failures = Vec::new();
    let mut answered = 0;
    for (s, shape) in SHAPES.iter().enumerate() {
        for &n in shape.sizes {
            let identity = build(
                &dir,
                "target-sizes",
                &["--bin", &format!("identity_{s}_{n}")],
                &[],
            );
            if !identity.status.success() {
                let why = stderr(&identity)
                    .lines()
                    .find(|l| l.starts_with("error"))
                    .unwrap_or("")
                    .to_owned();
                let _ = writeln!(
                    report,
                    "{:32} {n:>7}: the compiler fails by itself ({why})",
                    shape.name
                );
                continue;
            }
            let ours = build(
                &dir,
                "target-sizes",
                &["--bin", &format!("ours_{s}_{n}")],
                &[],
            );
            if ours.status.success() {
                answered += 1;
                let _ = writeln!(report, "{:32} {n:>7}: instrumented and built", shape.name);
            } else {
                let _ = writeln!(
                    report,
                    "{:32} {n:>7}: FAILED with the attribute",
                    shape.name
                );
                failures.push(format!("{} at {n}:\n{}", shape.name, tail(&ours)));
            }
        }
    }
    println!("{report}");
    assert!(failures.is_empty(), "{report}\n{}", failures.join("\n\n"));
    // The smallest size of every shape is one the compiler survives: nothing here is vacuous.
    assert!(answered >= SHAPES.len(), "{report}");

    // The deepest instrumented function that built also runs: `ignore!` answers 0.
    let deepest = SHAPES[0].sizes.iter().rev().find(|&&n| {
        let out = Command::new(scratch().join(format!("target-sizes/debug/ours_0_{n}"))).output();
        out.is_ok_and(|o| o.status.success() && String::from_utf8_lossy(&o.stdout) == "0\n")
    });
    assert!(deepest.is_some(), "no nested function ran");
}

/// Items of every kind, each under the attribute, and a `main` that uses them with their
/// exact signatures; `type_error` makes sure the compiler got as far as type checking.
const FORCED_FAILURE: &str = r#"#![allow(unused)]
use std::future::Future;
use std::pin::Pin;
use logweave_attributes::instrument;

macro_rules! ignore { ($($t:tt)*) => { 0 } }

/// A plain function.
#[instrument]
pub fn plain(a: u8) -> u8 { a }

#[instrument(skip(b), err)]
fn generic<'a, T: Clone + std::fmt::Debug>(a: &'a T, b: Vec<u8>) -> Result<T, String>
where
    T: Default,
{
    Ok(a.clone())
}

#[instrument(ret, level = "debug")]
async fn asynchronous(a: u32) -> u32 { a + 1 }

pub struct Counter { n: u32 }

impl Counter {
    #[instrument(skip(self), fields(n = self.n))]
    fn bump(&mut self, by: u32) -> u32 { self.n += by; self.n }

    #[instrument]
    fn boxed(&self) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        Box::pin(async move { self.n })
    }
}

#[instrument]
const fn constant() -> u8 { 3 }

#[instrument]
fn deep() -> u32 { ignore!((((((((((((((((x)))))))))))))))) }

#[instrument]
#[derive(Debug, Default)]
struct NotAFunction { a: u8 }

#[instrument(this is not an argument list)]
fn bad_arguments() -> u8 { 1 }

fn type_error() -> u8 { "not a number" }

fn main() {
    let _: fn(u8) -> u8 = plain;
    let _: Result<u8, String> = generic(&1u8, vec![]);
    let _ = asynchronous(1);
    let mut c = Counter { n: 0 };
    let _: u32 = c.bump(2);
    let _ = c.boxed();
    const C: u8 = constant();
    let _: u32 = deep();
    let _ = NotAFunction::default().a;
    let _: u8 = bad_arguments();
}
"#;

#[test]
fn forced_internal_failure_keeps_every_item_as_it_was() {
    // Built with `--cfg lw_force_internal_error`, every call of the macro fails inside the
    // engine. Each attribute must give the bridge's one error, at the attribute, and hand its
    // item back unchanged: then every name resolves and every use type-checks, and the only
    // other error is the deliberate one.
    let dir = fixture(
        "forced",
        &[("src/bin/forced.rs".into(), FORCED_FAILURE.into())],
    );
    let flags = rustflags("--cfg lw_force_internal_error");
    let out = build(
        &dir,
        "target-forced",
        &["--bin", "forced"],
        &[("RUSTFLAGS", &flags)],
    );
    let err = stderr(&out);
    assert!(!out.status.success(), "{err}");

    let internal =
        "error: logweave_attributes: internal error: exception: failure forced for testing";
    let mut expected: Vec<(String, String)> = Vec::new();
    for (i, line) in FORCED_FAILURE.lines().enumerate() {
        if let Some(col) = line.find("#[instrument") {
            expected.push((
                internal.to_owned(),
                format!("src/bin/forced.rs:{}:{}", i + 1, col + 1),
            ));
        }
    }
    let (line, col) = FORCED_FAILURE
        .lines()
        .enumerate()
        .find_map(|(i, l)| l.find("\"not a number\"").map(|c| (i + 1, c + 1)))
        .unwrap();
    expected.push((
        "error[E0308]: mismatched types".to_owned(),
        format!("src/bin/forced.rs:{line}:{col}"),
    ));
    expected.sort();
    assert_eq!(expected.len(), 10);
    assert_eq!(errors(&err), expected, "{err}");
}

/// A crate of `n` instrumented functions of assorted kinds whose `main` calls each and prints
/// what the framework recorded.
fn many_functions(n: usize) -> String {
    let mut s = String::from(
        "#![allow(unused)]\n\
         use std::future::Future;\n\
         use std::task::{Context, Poll, Waker};\n\
         use logweave_attributes::instrument;\n\n\
         fn block_on<F: Future>(f: F) -> F::Output {\n\
         \x20   let mut f = std::pin::pin!(f);\n\
         \x20   let mut cx = Context::from_waker(Waker::noop());\n\
         \x20   loop { if let Poll::Ready(v) = f.as_mut().poll(&mut cx) { return v; } }\n\
         }\n\n\
         pub struct S { n: u64 }\n\n",
    );
    let mut calls = String::new();
    for i in 0..n {
        match i % 5 {
            0 => {
                let _ = writeln!(s, "#[instrument]\nfn f{i}(a: u64, b: &str) -> u64 {{ a + b.len() as u64 + {i} }}\n");
                let _ = writeln!(calls, "        total += f{i}({i}, \"x{i}\");");
            }
            1 => {
                let _ = writeln!(
                    s,
                    "#[instrument(err, fields(k = {i}))]\nfn f{i}(a: u64) -> Result<u64, String> {{ if a % 2 == 0 {{ Ok(a) }} else {{ Err(format!(\"odd {{a}}\")) }} }}\n"
                );
                let _ = writeln!(calls, "        total += f{i}({i}).unwrap_or(1);");
            }
            2 => {
                let _ = writeln!(s, "#[instrument(ret, level = \"debug\")]\nasync fn f{i}(a: u64) -> u64 {{ a * 2 }}\n");
                let _ = writeln!(calls, "        total += block_on(f{i}({i}));");
            }
            3 => {
                let _ = writeln!(
                    s,
                    "impl S {{\n    #[instrument(skip(self), name = \"m{i}\")]\n    fn f{i}(&mut self, by: u64) -> u64 {{ self.n += by; self.n }}\n}}\n"
                );
                let _ = writeln!(calls, "        total += s.f{i}({i});");
            }
            _ => {
                let _ = writeln!(
                    s,
                    "#[instrument(skip_all, target = \"t{i}\")]\nfn f{i}<T: std::fmt::Debug>(v: Vec<T>, (x, y): (u64, u64)) -> u64 {{ v.len() as u64 + x * y }}\n"
                );
                let _ = writeln!(calls, "        total += f{i}(vec![{i}], ({i}, 2));");
            }
        }
    }
    let _ = write!(
        s,
        "fn main() {{\n\
         \x20   let mut s = S {{ n: 0 }};\n\
         \x20   let mut total = 0u64;\n\
         \x20   let log = logweave::testing::capture(|| {{\n{calls}    }});\n\
         \x20   print!(\"{{}}\", log.tree());\n\
         \x20   println!(\"total {{total}}\");\n\
         }}\n"
    );
    s
}

/// The nightly toolchain's cargo: the one running these tests when it is nightly, else
/// `rustup run nightly cargo` when rustup has a nightly toolchain.
fn nightly_cargo() -> Option<Command> {
    if env!("CARGO").contains("nightly") {
        return Some(Command::new(env!("CARGO")));
    }
    let listed = Command::new("rustup")
        .args(["toolchain", "list"])
        .output()
        .ok()?;
    if !String::from_utf8_lossy(&listed.stdout)
        .lines()
        .any(|l| l.starts_with("nightly"))
    {
        return None;
    }
    let mut c = Command::new("rustup");
    c.args(["run", "nightly", "cargo"])
        .env_remove("RUSTUP_TOOLCHAIN")
        .env_remove("RUSTC");
    Some(c)
}

#[test]
fn parallel_front_end_gives_the_same_program() {
    let Some(_) = nightly_cargo() else {
        eprintln!("no nightly toolchain: skipped");
        return;
    };
    const N: usize = 2000;
    let dir = fixture("threads", &[("src/main.rs".into(), many_functions(N))]);
    let mut expanded = Vec::new();
    let mut printed = Vec::new();
    for (target, extra) in [
        ("target-threads-1", ""),
        ("target-threads-8", "-Zthreads=8"),
    ] {
        let flags = rustflags(extra);
        let env = [("RUSTFLAGS", flags.as_str())];
        let out = cargo(
            &mut nightly_cargo().unwrap(),
            &dir,
            target,
            &["build"],
            &env,
        );
        assert!(out.status.success(), "{extra}: {}", tail(&out));
        let run = Command::new(scratch().join(target).join("debug/threads"))
            .output()
            .unwrap();
        assert!(
            run.status.success(),
            "{extra}: {}",
            String::from_utf8_lossy(&run.stderr)
        );
        printed.push(String::from_utf8(run.stdout).unwrap());
        let out = cargo(
            &mut nightly_cargo().unwrap(),
            &dir,
            target,
            &["rustc", "--", "-Zunpretty=expanded"],
            &env,
        );
        assert!(out.status.success(), "{extra}: {}", tail(&out));
        expanded.push(String::from_utf8(out.stdout).unwrap());
    }
    println!(
        "{N} functions: the program prints {} lines, the expansion has {} bytes",
        printed[0].lines().count(),
        expanded[0].len()
    );
    // Every function's span was recorded, in the same way on both builds.
    assert_eq!(
        printed[0].matches("\n").count(),
        printed[1].matches("\n").count()
    );
    assert!(
        printed[0].lines().filter(|l| !l.starts_with(' ')).count() > N,
        "{}",
        &printed[0][..500]
    );
    assert!(
        printed[0] == printed[1],
        "the two programs print differently"
    );
    assert!(expanded[0].matches("__logweave_attr_span").count() >= N);
    assert!(expanded[0] == expanded[1], "the two expansions differ");
}
