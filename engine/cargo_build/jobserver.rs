//! A client of the jobserver that make and cargo lend to the programs they run: a pipe holding
//! one byte (a token) for each job that may run beside the ones already running. A build
//! script runs on its parent's token (the implicit one); each further compiler it starts must
//! hold a token read from the pipe, and write the byte back when the compiler ends, so that the
//! whole build never runs more jobs than `-j` allows.
//!
//! The jobserver is named in `CARGO_MAKEFLAGS` (cargo's), else `MAKEFLAGS` (make's), by
//! `--jobserver-auth=R,W` (descriptors of a pipe, inherited) or `--jobserver-auth=fifo:PATH`
//! (a named pipe, make 4.4 and later); `--jobserver-fds=R,W` is older make's spelling.
//!
//! Tokens are only ever taken without waiting: the pipe is opened anew as a file of its own,
//! non-blocking (a named pipe by its path; an inherited pipe through `/proc/self/fd`, so the
//! descriptors shared with cargo and the other jobs keep their blocking mode). Where that
//! cannot be done no client is made, and the caller falls back to `NUM_JOBS`: on Windows,
//! where cargo's jobserver is a named semaphore that std cannot reach, on Unix systems other
//! than Linux when the jobserver is an inherited pipe (they have no `/proc/self/fd` to open it
//! anew; a named pipe works there), and on MIPS and SPARC Linux, whose `O_NONBLOCK` differs.
//!
//! Std only, compiled by Rust 1.63 and later.

use std::fs::File;
use std::io::{ErrorKind, Read, Write};

/// Where the jobserver is, as `MAKEFLAGS` names it.
#[derive(Debug, PartialEq, Eq)]
pub enum Auth {
    /// The read and the write end of an inherited pipe.
    Pipe(i32, i32),
    /// A named pipe.
    Fifo(String),
}

/// The jobserver named in `flags` (the text of `MAKEFLAGS`): the last `--jobserver-auth=` or
/// `--jobserver-fds=` word wins, as in make. `None` when there is none, or when it cannot be
/// read (negative or missing descriptors, an empty path, a Windows semaphore's name).
pub fn parse_auth(flags: &str) -> Option<Auth> {
    let value = flags.split_whitespace().rev().find_map(|w| {
        w.strip_prefix("--jobserver-auth=")
            .or_else(|| w.strip_prefix("--jobserver-fds="))
    })?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return if path.is_empty() {
            None
        } else {
            Some(Auth::Fifo(path.to_owned()))
        };
    }
    let (r, w) = value.split_once(',')?;
    let fd = |s: &str| s.parse::<i32>().ok().filter(|&fd| fd >= 0);
    Some(Auth::Pipe(fd(r)?, fd(w)?))
}

/// The jobserver that cargo (or make) gave this process, if it can be used.
pub fn from_env() -> Option<Client> {
    let flags = ["CARGO_MAKEFLAGS", "MAKEFLAGS"]
        .iter()
        .filter_map(|v| std::env::var(v).ok())
        .find(|f| parse_auth(f).is_some())?;
    Client::open(&parse_auth(&flags)?)
}

/// An open jobserver.
pub struct Client {
    read: File,
    write: File,
}

/// A token taken from the jobserver; dropping it gives it back (also when the compile it
/// stood for failed, or a panic unwinds past it).
pub struct Token<'a> {
    client: &'a Client,
    byte: u8,
}

impl Client {
    /// Opens the jobserver `auth` names; `None` when it is not there, is not a pipe, or cannot
    /// be opened without blocking on this system.
    pub fn open(auth: &Auth) -> Option<Client> {
        let (read, write) = match auth {
            Auth::Fifo(path) => (path.clone(), path.clone()),
            Auth::Pipe(r, w) => (inherited(*r)?, inherited(*w)?),
        };
        if !is_fifo(&read) || !is_fifo(&write) {
            return None;
        }
        Some(Client {
            read: open_nonblocking(&read, false)?,
            write: open_nonblocking(&write, true)?,
        })
    }

    /// A token if one is free now; never waits.
    pub fn try_acquire(&self) -> Option<Token<'_>> {
        let mut byte = [0u8; 1];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => {
                    return Some(Token {
                        client: self,
                        byte: byte[0],
                    })
                }
                Err(e) if e.kind() == ErrorKind::Interrupted => continue,
                // Empty (`WouldBlock`), closed, or failing: no token.
                _ => return None,
            }
        }
    }
}

impl Drop for Token<'_> {
    fn drop(&mut self) {
        loop {
            match (&self.client.write).write(&[self.byte]) {
                Err(e) if e.kind() == ErrorKind::Interrupted => continue,
                // Nothing more can be done about a pipe that takes no byte.
                _ => return,
            }
        }
    }
}

/// A path that opens the inherited descriptor `fd` as a file of its own.
#[cfg(target_os = "linux")]
fn inherited(fd: i32) -> Option<String> {
    Some(format!("/proc/self/fd/{fd}"))
}

#[cfg(not(target_os = "linux"))]
fn inherited(_fd: i32) -> Option<String> {
    None
}

#[cfg(unix)]
fn is_fifo(path: &str) -> bool {
    use std::os::unix::fs::FileTypeExt;
    std::fs::metadata(path).map_or(false, |m| m.file_type().is_fifo())
}

#[cfg(not(unix))]
fn is_fifo(_path: &str) -> bool {
    false
}

/// `O_NONBLOCK` where it is known (std does not name it): Linux but on MIPS and SPARC, and the
/// BSDs with macOS.
fn o_nonblock() -> Option<i32> {
    if cfg!(all(
        target_os = "linux",
        not(any(
            target_arch = "mips",
            target_arch = "mips64",
            target_arch = "sparc",
            target_arch = "sparc64"
        ))
    )) {
        Some(0o4000)
    } else if cfg!(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "openbsd",
        target_os = "netbsd",
        target_os = "dragonfly"
    )) {
        Some(0x4)
    } else {
        None
    }
}

#[cfg(unix)]
fn open_nonblocking(path: &str, write: bool) -> Option<File> {
    use std::os::unix::fs::OpenOptionsExt;
    std::fs::OpenOptions::new()
        .read(!write)
        .write(write)
        .custom_flags(o_nonblock()?)
        .open(path)
        .ok()
}

#[cfg(not(unix))]
fn open_nonblocking(_path: &str, _write: bool) -> Option<File> {
    None
}
