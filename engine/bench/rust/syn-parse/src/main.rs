//! syn's side of the benchmark scripts: the same work as the engine's, on the same files.
//!
//!   syn-parse filter DIR OUT      every `.rs` file under DIR (sorted) through `syn::parse_file`;
//!                                 writes the paths of the files it parses to OUT, one a line,
//!                                 and prints `files N parsed P failed F` (each failure, with
//!                                 syn's message, on standard error)
//!   syn-parse bench LIST SECONDS  over the files named in LIST, held in memory: lexing
//!                                 (`proc_macro2::TokenStream::from_str`), lexing + parsing
//!                                 (`syn::parse_file`), parsing alone (`syn::parse2::<File>`
//!                                 of each file's tokens, lexed beforehand) and lexing +
//!                                 parsing + printing (the file's `to_token_stream()`); for
//!                                 each, passes over all the
//!                                 files are repeated until they take SECONDS together, the way
//!                                 Google Benchmark chooses its iteration count, and one line
//!                                 `NAME SECONDS_PER_PASS PASSES FAILED` is printed, after a
//!                                 line `corpus FILES BYTES`
//!   syn-parse tokens FILE         prints the number of token trees of FILE (a group counts one,
//!                                 and so does each token inside it)
//!   syn-parse print FILE          parses FILE and prints it back as token text (the yardstick
//!                                 of `logweave-expand --raw` for memory)
//!
//! Outside a procedural macro, proc-macro2 uses its own lexer (without span locations): that is
//! the lexer measured here. Everything runs on one thread with a 1 GiB stack, so that no input
//! of the corpus overflows it.
use quote::ToTokens;
use std::hint::black_box;
use std::path::{Path, PathBuf};
use std::process::ExitCode;
use std::str::FromStr;
use std::time::Instant;

fn rust_files(dir: &Path, out: &mut Vec<PathBuf>) -> std::io::Result<()> {
    for entry in std::fs::read_dir(dir)? {
        let path = entry?.path();
        if path.is_dir() {
            rust_files(&path, out)?;
        } else if path.extension().is_some_and(|e| e == "rs") {
            out.push(path);
        }
    }
    Ok(())
}

fn filter(dir: &str, out: &str) -> Result<(), String> {
    let mut files = Vec::new();
    rust_files(Path::new(dir), &mut files).map_err(|e| format!("{dir}: {e}"))?;
    files.sort();
    let mut parsed = String::new();
    let mut failed = 0;
    for path in &files {
        let src = std::fs::read_to_string(path).map_err(|e| format!("{}: {e}", path.display()))?;
        match syn::parse_file(&src) {
            Ok(_) => {
                parsed.push_str(&path.to_string_lossy());
                parsed.push('\n');
            }
            Err(e) => {
                failed += 1;
                eprintln!("syn fails on {}: {e}", path.display());
            }
        }
    }
    std::fs::write(out, parsed).map_err(|e| format!("{out}: {e}"))?;
    println!(
        "files {} parsed {} failed {failed}",
        files.len(),
        files.len() - failed
    );
    Ok(())
}

/// One step of the work on one file; false when the file fails.
type Step = fn(&str) -> bool;

/// One pass over every file; returns the number of files that failed.
fn pass(files: &[String], step: Step) -> usize {
    files.iter().filter(|f| !step(f)).count()
}

fn lex(src: &str) -> bool {
    black_box(proc_macro2::TokenStream::from_str(src)).is_ok()
}

fn parse(src: &str) -> bool {
    black_box(syn::parse_file(src)).is_ok()
}

fn parse_print(src: &str) -> bool {
    match syn::parse_file(src) {
        Ok(file) => {
            black_box(file.to_token_stream());
            true
        }
        Err(_) => false,
    }
}

/// Parsing alone: one pass over the files' tokens, lexed beforehand; the number that failed.
fn parse_lexed(lexed: &[proc_macro2::TokenStream]) -> usize {
    lexed
        .iter()
        .filter(|t| black_box(syn::parse2::<syn::File>((*t).clone())).is_err())
        .count()
}

/// Google Benchmark's rule: run 1 pass; while the run is shorter than `min_seconds`, run again
/// with more passes (1.4 times the estimate, at least one more; ten times more while a run is
/// under a tenth of the time). Reports the last run.
fn measure(min_seconds: f64, mut one_pass: impl FnMut() -> usize) -> (f64, u64, usize) {
    let mut passes: u64 = 1;
    loop {
        let start = Instant::now();
        let mut failed = 0;
        for _ in 0..passes {
            failed = one_pass();
        }
        let seconds = start.elapsed().as_secs_f64();
        if seconds >= min_seconds || passes >= 1_000_000_000 {
            return (seconds / passes as f64, passes, failed);
        }
        let multiplier = if seconds / min_seconds > 0.1 {
            min_seconds * 1.4 / seconds.max(1e-9)
        } else {
            10.0
        };
        passes = ((passes as f64 * multiplier).ceil() as u64).max(passes + 1);
    }
}

fn bench(list: &str, min_seconds: &str) -> Result<(), String> {
    let min_seconds: f64 = min_seconds
        .parse()
        .map_err(|_| format!("bad SECONDS: {min_seconds}"))?;
    let names = std::fs::read_to_string(list).map_err(|e| format!("{list}: {e}"))?;
    let mut files = Vec::new();
    for name in names.lines().filter(|l| !l.is_empty()) {
        files.push(std::fs::read_to_string(name).map_err(|e| format!("{name}: {e}"))?);
    }
    let bytes: usize = files.iter().map(String::len).sum();
    println!("corpus {} {bytes}", files.len());
    let steps: [(&str, Step); 3] = [
        ("lex", lex),
        ("lex_parse", parse),
        ("lex_parse_print", parse_print),
    ];
    for (name, step) in steps {
        let (seconds, passes, failed) = measure(min_seconds, || pass(&files, step));
        println!("{name} {seconds:.6} {passes} {failed}");
    }
    let lexed: Vec<proc_macro2::TokenStream> = files
        .iter()
        .filter_map(|f| proc_macro2::TokenStream::from_str(f).ok())
        .collect();
    let (seconds, passes, failed) = measure(min_seconds, || parse_lexed(&lexed));
    println!("parse {seconds:.6} {passes} {failed}");
    Ok(())
}

fn count(stream: proc_macro2::TokenStream) -> u64 {
    // Iterative: a deep input must not overflow the stack.
    let mut pending = vec![stream];
    let mut n = 0;
    while let Some(s) = pending.pop() {
        for tree in s {
            n += 1;
            if let proc_macro2::TokenTree::Group(g) = tree {
                pending.push(g.stream());
            }
        }
    }
    n
}

fn read(path: &str) -> Result<String, String> {
    std::fs::read_to_string(path).map_err(|e| format!("{path}: {e}"))
}

fn run(args: &[String]) -> Result<(), String> {
    match args {
        [cmd, dir, out] if cmd == "filter" => filter(dir, out),
        [cmd, list, seconds] if cmd == "bench" => bench(list, seconds),
        [cmd, file] if cmd == "tokens" => {
            let stream = proc_macro2::TokenStream::from_str(&read(file)?)
                .map_err(|e| format!("{file}: {e}"))?;
            println!("{}", count(stream));
            Ok(())
        }
        [cmd, file] if cmd == "print" => {
            let parsed = syn::parse_file(&read(file)?).map_err(|e| format!("{file}: {e}"))?;
            println!("{}", parsed.to_token_stream());
            Ok(())
        }
        _ => Err(
            "usage: syn-parse filter DIR OUT | bench LIST SECONDS | tokens FILE | print FILE"
                .to_string(),
        ),
    }
}

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let worker = std::thread::Builder::new()
        .stack_size(1 << 30)
        .spawn(move || run(&args));
    match worker
        .map_err(|e| e.to_string())
        .and_then(|h| h.join().map_err(|_| "panicked".into()))
    {
        Ok(Ok(())) => ExitCode::SUCCESS,
        Ok(Err(e)) | Err(e) => {
            eprintln!("syn-parse: {e}");
            ExitCode::FAILURE
        }
    }
}
