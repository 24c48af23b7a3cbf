//! Whether standard output or standard error is a terminal, which decides the console
//! printer's colour. Rust 1.70 and later answer through `std::io::IsTerminal`; before, Unix
//! systems ask `isatty`, and other systems are taken to print to no terminal.

/// Whether standard output is a terminal.
pub(crate) fn stdout() -> bool {
    is_terminal(Stream::Stdout)
}

/// Whether standard error is a terminal.
pub(crate) fn stderr() -> bool {
    is_terminal(Stream::Stderr)
}

#[derive(Clone, Copy)]
enum Stream {
    Stdout,
    Stderr,
}

// Compiled by Rust 1.70 and later only, which the build script finds out.
#[cfg(lw_is_terminal)]
#[allow(clippy::incompatible_msrv)]
fn is_terminal(stream: Stream) -> bool {
    use std::io::IsTerminal;
    match stream {
        Stream::Stdout => std::io::stdout().is_terminal(),
        Stream::Stderr => std::io::stderr().is_terminal(),
    }
}

#[cfg(all(not(lw_is_terminal), unix))]
fn is_terminal(stream: Stream) -> bool {
    extern "C" {
        fn isatty(fd: std::os::raw::c_int) -> std::os::raw::c_int;
    }
    let fd = match stream {
        Stream::Stdout => 1,
        Stream::Stderr => 2,
    };
    // SAFETY: `isatty` only reads the descriptor's state; any descriptor number is valid input.
    unsafe { isatty(fd) == 1 }
}

#[cfg(all(not(lw_is_terminal), not(unix)))]
fn is_terminal(_: Stream) -> bool {
    false
}
