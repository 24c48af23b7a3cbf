//! The build script: its reports (a copy of this crate, its manifest, build script and
//! sources, is built with a C++ compiler that cannot work, and the report must come once, as
//! the build script's error, with what to do about it, and without a panic), and its client of
//! the jobserver (what it reads from `MAKEFLAGS`, and tokens taken and given back over real
//! pipes, also by a build whose compiles fail).

// As the build scripts compile it (for Rust 1.63 too).
#[path = "../engine/cargo_build/jobserver.rs"]
#[allow(dead_code, clippy::unnecessary_map_or)]
mod jobserver;

use std::fs;
use std::io::{Read, Write};
use std::path::{Path, PathBuf};
use std::process::Command;

use jobserver::{parse_auth, Auth, Client};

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

/// The crate as its package has it, outside the workspace, with no dev-dependencies, in a
/// folder of the test's own (`name`).
fn crate_copy(name: &str) -> PathBuf {
    let here = Path::new(env!("CARGO_MANIFEST_DIR"));
    let root = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    let _ = fs::remove_dir_all(&root);
    copy_tree(&here.join("src"), &root.join("src"));
    copy_tree(&here.join("engine/src"), &root.join("engine/src"));
    fs::copy(here.join("build.rs"), root.join("build.rs")).unwrap();
    fs::copy(
        here.join("engine/cargo_build.rs"),
        root.join("engine/cargo_build.rs"),
    )
    .unwrap();
    copy_tree(
        &here.join("engine/cargo_build"),
        &root.join("engine/cargo_build"),
    );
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

/// `cargo build` of the copy with `CXX` set (and `envs`); its standard error.
fn build_with_cxx_env(root: &Path, cxx: &str, envs: &[(&str, &str)]) -> String {
    let out = Command::new(env!("CARGO"))
        .args(["build", "--offline", "--quiet", "--manifest-path"])
        .arg(root.join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", root.join("target"))
        .env("CARGO_TERM_COLOR", "never")
        .env("CXX", cxx)
        .env_remove("RUST_BACKTRACE")
        .env_remove("CARGO_MAKEFLAGS")
        .env_remove("MAKEFLAGS")
        .envs(envs.iter().copied())
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&out.stderr).into_owned();
    assert!(!out.status.success(), "built with CXX={cxx}:\n{stderr}");
    stderr
}

fn build_with_cxx(root: &Path, cxx: &str) -> String {
    build_with_cxx_env(root, cxx, &[])
}

/// An executable script at `path`.
fn script(path: &Path, text: &str) {
    fs::write(path, text).unwrap();
    #[cfg(unix)]
    {
        use std::os::unix::fs::PermissionsExt;
        fs::set_permissions(path, fs::Permissions::from_mode(0o755)).unwrap();
    }
}

fn count(haystack: &str, needle: &str) -> usize {
    haystack.matches(needle).count()
}

#[test]
fn a_compiler_that_cannot_work_is_reported_once() {
    let root = crate_copy("build-script-copy");
    let failing = root.join("failing-cxx");
    script(
        &failing,
        "#!/bin/sh\necho 'lw-test: this compiler knows no C++20' >&2\nexit 1\n",
    );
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

#[test]
fn the_jobserver_is_read_from_makeflags() {
    let pipe = |r, w| Some(Auth::Pipe(r, w));
    let fifo = |p: &str| Some(Auth::Fifo(p.to_owned()));
    // (MAKEFLAGS, the jobserver it names)
    let cases: &[(&str, Option<Auth>)] = &[
        // cargo's
        ("-j --jobserver-fds=6,7 --jobserver-auth=6,7", pipe(6, 7)),
        // make 4.4's named pipe; older make's spelling alone
        (
            "-j4 --jobserver-auth=fifo:/tmp/GMfifo1234",
            fifo("/tmp/GMfifo1234"),
        ),
        ("--jobserver-fds=3,4 -j", pipe(3, 4)),
        // make's single-letter flags first; the last auth wins, as in make
        (
            "kr -j8 --jobserver-auth=3,4 --jobserver-auth=fifo:/x y",
            fifo("/x"),
        ),
        ("--jobserver-auth=fifo:/x --jobserver-auth=5,6", pipe(5, 6)),
        // none, or none that can be used
        ("", None),
        ("-j4", None),
        ("-j --jobserver-auth=", None),
        ("-j --jobserver-auth=fifo:", None),
        ("-j --jobserver-auth=-2,-2", None),
        ("-j --jobserver-auth=3", None),
        ("-j --jobserver-auth=3,x", None),
        // a Windows semaphore's name
        ("-j --jobserver-auth=cargo-jobserver-1234", None),
        // a word that only contains the flag
        ("x--jobserver-auth=3,4", None),
    ];
    for (flags, want) in cases {
        assert_eq!(&parse_auth(flags), want, "MAKEFLAGS={flags:?}");
    }
}

/// Tokens left in a jobserver whose client is `client`: taken until none is free, and given
/// back.
fn free_tokens(client: &Client) -> usize {
    let mut taken = Vec::new();
    while let Some(t) = client.try_acquire() {
        taken.push(t);
    }
    taken.len()
}

#[cfg(target_os = "linux")]
#[test]
fn tokens_are_taken_without_waiting_and_given_back_over_a_pipe() {
    use std::os::fd::AsRawFd;
    let (mut reader, mut writer) = std::io::pipe().unwrap();
    writer.write_all(b"+-+").unwrap();
    let auth = Auth::Pipe(reader.as_raw_fd(), writer.as_raw_fd());
    let client = Client::open(&auth).expect("a pipe is a jobserver");
    let a = client.try_acquire().expect("a first token");
    let b = client.try_acquire().expect("a second token");
    let c = client.try_acquire().expect("a third token");
    // Empty: no wait, no token.
    assert!(client.try_acquire().is_none());
    drop(b);
    let b = client.try_acquire().expect("the token given back");
    assert!(client.try_acquire().is_none());
    drop((a, b, c));
    assert_eq!(free_tokens(&client), 3);
    // The bytes themselves are back, whichever came first.
    drop(client);
    drop(writer);
    let mut back = Vec::new();
    reader.read_to_end(&mut back).unwrap();
    back.sort_unstable();
    assert_eq!(back, b"++-");

    // A descriptor that is no pipe is not taken for a jobserver.
    let file = fs::File::open(env!("CARGO_MANIFEST_DIR")).unwrap();
    assert!(Client::open(&Auth::Pipe(file.as_raw_fd(), file.as_raw_fd())).is_none());
    assert!(Client::open(&Auth::Pipe(999_999, 999_999)).is_none());
}

/// A named pipe with `tokens` bytes in it, kept open for reading so that writes never block.
#[cfg(unix)]
fn fifo_with_tokens(path: &Path, tokens: usize) -> (Client, fs::File) {
    let _ = fs::remove_file(path);
    let made = Command::new("mkfifo").arg(path).status().unwrap();
    assert!(made.success(), "mkfifo {}", path.display());
    let auth = Auth::Fifo(path.to_str().unwrap().to_owned());
    let client = Client::open(&auth).expect("a named pipe is a jobserver");
    let mut writer = fs::OpenOptions::new().write(true).open(path).unwrap();
    writer.write_all(&vec![b'|'; tokens]).unwrap();
    (client, writer)
}

#[cfg(unix)]
#[test]
fn every_token_is_back_after_a_build_whose_compiles_fail() {
    let root = crate_copy("build-script-jobserver");
    // A compiler that fails slowly enough for the units to overlap, and notes when it starts
    // (`+`) and ends (`-`).
    let failing = root.join("slow-failing-cxx");
    let log = root.join("compiles.log");
    script(
        &failing,
        &format!(
            "#!/bin/sh\necho + >>'{log}'\nsleep 0.5\necho - >>'{log}'\n\
             echo 'lw-test: no C++20 here' >&2\nexit 1\n",
            log = log.display()
        ),
    );
    let fifo = root.join("jobserver.fifo");
    let (client, _writer) = fifo_with_tokens(&fifo, 3);
    assert_eq!(free_tokens(&client), 3);
    // Cargo takes an inherited jobserver for its own, and hands it to the build script.
    let flags = format!("-j --jobserver-auth=fifo:{}", fifo.display());
    let stderr = build_with_cxx_env(
        &root,
        failing.to_str().unwrap(),
        &[("CARGO_MAKEFLAGS", &flags)],
    );
    assert!(stderr.contains("lw-test: no C++20 here"), "{stderr}");
    assert!(
        stderr.contains("every unit (4)"),
        "one unit for the build script's own token and one for each of the 3 free: {stderr}"
    );
    assert_eq!(free_tokens(&client), 3, "tokens lost by the build");
    // The tokens were used: more than one compile at once, never more than own + 3.
    let mut running = 0i32;
    let mut most = 0;
    for line in fs::read_to_string(&log).unwrap().lines() {
        running += if line == "+" { 1 } else { -1 };
        most = most.max(running);
    }
    assert!((2..=4).contains(&most), "{most} compiles at once");
}
