//! `logweave-expand`: the engine's command-line tool, which is C++ (`engine/tools`). This
//! `main` hands the arguments to its entry, `lw_expand_main`, and exits with its status.
//! `logweave-expand --help` tells how to use it.

use std::ffi::{c_char, c_int, CString};
use std::process::ExitCode;

extern "C" {
    /// `engine/tools/logweave_expand.h`: the tool's `main`; nothing is thrown out of it.
    fn lw_expand_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

fn main() -> ExitCode {
    let args: Vec<CString> = std::env::args_os().map(c_argument).collect();
    let mut argv: Vec<*mut c_char> = args.iter().map(|a| a.as_ptr().cast_mut()).collect();
    let argc = c_int::try_from(argv.len()).expect("too many arguments");
    argv.push(std::ptr::null_mut());
    // SAFETY: argv holds argc NUL-terminated strings, which outlive the call, and a null
    // pointer after them, as a C `main` receives them.
    let status = unsafe { lw_expand_main(argc, argv.as_mut_ptr()) };
    // The tool flushed its output itself; C's stdio buffers are flushed at exit as well.
    ExitCode::from(u8::try_from(status).unwrap_or(1))
}

/// An argument as the C side receives it: its bytes (on Unix, as given).
fn c_argument(arg: std::ffi::OsString) -> CString {
    #[cfg(unix)]
    let bytes = std::os::unix::ffi::OsStringExt::into_vec(arg);
    #[cfg(not(unix))]
    let bytes = arg.to_string_lossy().into_owned().into_bytes();
    // Arguments cannot hold a NUL byte on Unix; elsewhere one would end the argument there.
    let end = bytes.iter().position(|&b| b == 0).unwrap_or(bytes.len());
    CString::new(&bytes[..end]).expect("no NUL byte left")
}
