//! The Rust `main` around the C++ tool: arguments reach it as given, standard input and output
//! are the process's, and its exit status is the process's. (The tool's behaviour itself is
//! tested by scripts/test-cli.sh, against this binary too.)

use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

const FILE: &str = "#[instrument(skip(b))]\nfn f(a: u8, b: u8) {}\n";

fn scratch() -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("logweave-expand-main");
    std::fs::create_dir_all(&dir).unwrap();
    dir
}

/// Runs the tool with `args` and `stdin`: exit status, standard output, standard error.
fn run(args: &[&std::ffi::OsStr], stdin: &str) -> (i32, String, String) {
    let mut child = Command::new(env!("CARGO_BIN_EXE_logweave-expand"))
        .args(args)
        .env("PATH", "")
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap();
    child
        .stdin
        .take()
        .unwrap()
        .write_all(stdin.as_bytes())
        .unwrap();
    let out = child.wait_with_output().unwrap();
    (
        out.status.code().unwrap_or(-1),
        String::from_utf8_lossy(&out.stdout).into_owned(),
        String::from_utf8_lossy(&out.stderr).into_owned(),
    )
}

#[test]
fn arguments_streams_and_status_pass_through() {
    let dir = scratch();
    let spaced = dir.join("a file.rs");
    std::fs::write(&spaced, FILE).unwrap();
    let spaced = spaced.into_os_string();
    let os = |s: &'static str| std::ffi::OsStr::new(s);

    // (arguments, standard input, status, in standard output, in standard error)
    let cases: Vec<(Vec<&std::ffi::OsStr>, &str, i32, &str, &str)> = vec![
        (
            vec![os("--raw"), &spaced],
            "",
            0,
            "fn f (a : u8 , b : u8)",
            "",
        ),
        (
            vec![os("--raw"), os("--only"), os("f"), os("-")],
            FILE,
            0,
            "\"f\"",
            "",
        ),
        (
            vec![os("--only"), os("g"), &spaced],
            "",
            3,
            "",
            "no function `g` carries",
        ),
        (
            vec![os("--dump-tokens"), os("--spans"), os("-")],
            "fn x",
            0,
            "Ident x @1:4",
            "",
        ),
        (vec![], "", 2, "", "no FILE given"),
        (
            vec![os("--bogus"), &spaced],
            "",
            2,
            "",
            "unknown option --bogus",
        ),
        (
            vec![os("-")],
            "fn f() { \"a }",
            1,
            "",
            "<stdin>:1:10: error: unterminated",
        ),
    ];
    for (args, stdin, status, out, err) in &cases {
        let (got, stdout, stderr) = run(args, stdin);
        assert_eq!(got, *status, "{args:?}: status; stderr:\n{stderr}");
        assert!(
            stdout.contains(out),
            "{args:?}: no `{out}` in stdout:\n{stdout}"
        );
        assert!(
            stderr.contains(err),
            "{args:?}: no `{err}` in stderr:\n{stderr}"
        );
    }
}

/// A file name that is not UTF-8 reaches the tool byte for byte.
#[cfg(unix)]
#[test]
fn a_file_name_that_is_not_utf8() {
    use std::os::unix::ffi::OsStrExt;
    let name = std::ffi::OsStr::from_bytes(b"caf\xe9.rs");
    let path = scratch().join(name);
    if std::fs::write(&path, FILE).is_err() {
        eprintln!("skipped: the file system takes no such name");
        return;
    }
    let (status, stdout, stderr) = run(&[std::ffi::OsStr::new("--raw"), path.as_os_str()], "");
    assert_eq!(status, 0, "{stderr}");
    assert!(stdout.contains("fn f (a : u8 , b : u8)"), "{stdout}");
}
