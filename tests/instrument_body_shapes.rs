//! Signatures that decide how the body may be wrapped: a function that never returns, a
//! returned borrow of what the body captured, parameters under `#[cfg]`, and `#[track_caller]`
//! together with `ret` or `err`.

use std::cell::RefCell;
use std::future::Future;
use std::num::ParseIntError;
use std::panic::{self, AssertUnwindSafe, Location};
use std::pin::{pin, Pin};
use std::sync::Once;
use std::task::{Context, Poll, Waker};

use logweave::testing::capture;
use logweave_attributes::instrument;

/// Runs `f`, which must panic with a `u8` payload, and gives that payload.
fn panic_code(f: impl FnOnce()) -> u8 {
    let payload = panic::catch_unwind(AssertUnwindSafe(f)).expect_err("panics");
    *payload.downcast::<u8>().expect("a u8 payload")
}

/// Polls `future` once.
fn poll_once<F: Future>(future: F) -> Poll<F::Output> {
    let mut cx = Context::from_waker(Waker::noop());
    pin!(future).poll(&mut cx)
}

// --- `-> !`: no value and no error ever comes back, so there is nothing to report.

#[instrument]
fn abort(code: u8) -> ! {
    panic::panic_any(code)
}

#[instrument(ret)]
fn abort_with_ret(code: u8) -> ! {
    if code > 10 {
        panic::panic_any(code - 10);
    }
    panic::panic_any(code)
}

#[instrument(err, ret(Display), level = "debug")]
fn abort_with_both(code: u8) -> ! {
    let doubled = code * 2;
    abort(doubled / 2)
}

#[instrument(ret)]
async fn wait_forever(n: u8) -> ! {
    std::future::pending::<()>().await;
    panic::panic_any(n)
}

struct Machine;

impl Machine {
    #[instrument(skip(self), err)]
    fn halt(&self, code: u8) -> ! {
        panic::panic_any(code)
    }
}

#[test]
fn functions_that_never_return() {
    let log = capture(|| {
        assert_eq!(panic_code(|| abort(1)), 1);
        assert_eq!(panic_code(|| abort_with_ret(12)), 2);
        assert_eq!(panic_code(|| abort_with_ret(3)), 3);
        assert_eq!(panic_code(|| abort_with_both(4)), 4);
        assert_eq!(panic_code(|| Machine.halt(5)), 5);
        assert!(poll_once(wait_forever(6)).is_pending());
    });
    assert_eq!(
        log.tree(),
        "abort{code=1}\n\
         abort_with_ret{code=12}\n\
         abort_with_ret{code=3}\n\
         abort_with_both{code=4}\n  abort{code=4}\n\
         halt{code=5}\n\
         wait_forever{n=6}\n"
    );
}

// --- Borrows of what the body captured, given back under `ret` and `err`.

#[derive(Debug, Default)]
struct Counter {
    n: u32,
    names: Vec<String>,
}

impl Counter {
    #[instrument(skip(self), ret)]
    fn n_mut(&mut self) -> &mut u32 {
        &mut self.n
    }

    #[instrument(skip(self), err)]
    fn name_mut(&mut self, i: usize) -> Result<&mut String, String> {
        self.names.get_mut(i).ok_or_else(|| format!("no name {i}"))
    }

    #[instrument(skip(self), ret, err(Debug))]
    fn first_name_mut(&mut self) -> Result<&mut String, usize> {
        if self.names.is_empty() {
            return Err(0);
        }
        Ok(&mut self.names[0])
    }
}

#[instrument(ret)]
fn longer_mut<'a>(a: &'a mut String, b: &'a mut String) -> &'a mut String {
    if a.len() >= b.len() {
        a
    } else {
        b
    }
}

#[test]
fn borrowed_results_leave_the_body() {
    let mut c = Counter::default();
    let (mut a, mut b) = (String::from("ab"), String::from("c"));
    let log = capture(|| {
        *c.n_mut() += 2;
        assert!(c.name_mut(0).is_err());
        assert_eq!(c.first_name_mut(), Err(0));
        c.names.push(String::from("ada"));
        c.name_mut(0).unwrap().push('!');
        c.first_name_mut().unwrap().push('?');
        longer_mut(&mut a, &mut b).push('+');
    });
    assert_eq!((c.n, c.names[0].as_str(), a.as_str()), (2, "ada!?", "ab+"));
    assert_eq!(
        log.tree(),
        "n_mut\n  INFO return=?0\n\
         name_mut{i=0}\n  ERROR error=%no name 0\n\
         first_name_mut\n  ERROR error=?0\n\
         name_mut{i=0}\n\
         first_name_mut\n  INFO return=?\"ada!\"\n\
         longer_mut{a=ab b=c}\n  INFO return=?\"ab\"\n"
    );
}

// --- Parameters under `cfg` and `cfg_attr`: never recorded, still known to `skip`.

#[instrument]
fn compiled_out(#[cfg(any())] a: u8, b: u8) -> u8 {
    b
}

#[instrument]
fn compiled_in(#[cfg(test)] a: u8, b: u8) -> u8 {
    a + b
}

#[instrument(skip(a), ret)]
fn skipped_and_compiled_out(#[cfg(any())] a: u8, b: u8) -> u8 {
    b + 1
}

#[instrument(fields(sum = b + 1))]
fn with_cfg_attr(#[cfg_attr(any(), allow(unused))] a: u8, b: u8) -> u8 {
    a + b
}

impl Counter {
    #[instrument(skip(self))]
    fn add(&mut self, #[cfg(any())] by_name: &str, #[cfg(test)] by: u32) {
        self.n += by;
    }

    #[instrument(skip(self))]
    fn boxed(&self, #[cfg(any())] a: u8, b: u8) -> Pin<Box<dyn Future<Output = u8> + Send + '_>> {
        Box::pin(async move { b * 2 })
    }
}

#[instrument(ret)]
async fn async_compiled_out(#[cfg(any())] a: u8, b: u8) -> u8 {
    b + 2
}

#[test]
fn parameters_that_may_be_compiled_out() {
    let mut c = Counter::default();
    let log = capture(|| {
        assert_eq!(compiled_out(1), 1);
        assert_eq!(compiled_in(1, 2), 3);
        assert_eq!(skipped_and_compiled_out(3), 4);
        assert_eq!(with_cfg_attr(1, 4), 5);
        c.add(5);
        assert_eq!(poll_once(c.boxed(3)), Poll::Ready(6));
        assert_eq!(poll_once(async_compiled_out(4)), Poll::Ready(6));
    });
    assert_eq!(c.n, 5);
    assert_eq!(
        log.tree(),
        "compiled_out{b=1}\n\
         compiled_in{b=2}\n\
         skipped_and_compiled_out{b=3}\n  INFO return=?4\n\
         with_cfg_attr{b=4 sum=5}\n\
         add\n\
         boxed{b=3}\n\
         async_compiled_out{b=4}\n  INFO return=?6\n"
    );
}

// --- `#[track_caller]` with events: a body that cannot leave early runs in the function
// itself, so the caller's location reaches it.

#[track_caller]
#[instrument(ret)]
fn caller_line() -> u32 {
    Location::caller().line()
}

#[track_caller]
#[instrument(err, ret)]
fn checked_caller_line(fail: bool) -> Result<u32, String> {
    let line = Location::caller().line();
    if fail {
        Err(format!("failed at {line}"))
    } else {
        Ok(line)
    }
}

/// `?` and `return` inside a closure, an item and an async block leave only those.
#[track_caller]
#[instrument(err)]
fn caller_line_with_nested_exits(text: &str) -> Result<u32, ParseIntError> {
    fn early(n: u32) -> u32 {
        if n > 100 {
            return 100;
        }
        n
    }
    let parse = |s: &str| -> Result<u32, ParseIntError> {
        let n = s.parse::<u32>()?;
        Ok(n + 1)
    };
    let _unused = async {
        Err::<(), u8>(1)?;
        Ok::<(), u8>(())
    };
    let line = Location::caller().line();
    parse(text).map(|n| early(n) + line)
}

impl Counter {
    #[track_caller]
    #[instrument(skip(self), ret)]
    fn location(&self) -> &'static Location<'static> {
        Location::caller()
    }
}

thread_local! {
    static PANIC_LINE: RefCell<Option<u32>> = const { RefCell::new(None) };
}

/// The line of the panic inside `f`, as the panic hook sees it.
fn panic_line<R>(f: impl FnOnce() -> R) -> u32 {
    static HOOK: Once = Once::new();
    HOOK.call_once(|| {
        let previous = panic::take_hook();
        panic::set_hook(Box::new(move |info| {
            PANIC_LINE.with(|l| *l.borrow_mut() = info.location().map(|l| l.line()));
            previous(info);
        }));
    });
    assert!(panic::catch_unwind(AssertUnwindSafe(f)).is_err(), "panics");
    PANIC_LINE
        .with(|l| l.borrow_mut().take())
        .expect("a location")
}

#[track_caller]
#[instrument(ret)]
fn positive(n: i32) -> i32 {
    assert!(n > 0, "not positive");
    n
}

#[test]
fn track_caller_reaches_a_body_that_cannot_leave_early() {
    let log = capture(|| {
        let (got, here) = (caller_line(), line!());
        assert_eq!(got, here);
        let (got, here) = (checked_caller_line(false), line!());
        assert_eq!(got, Ok(here));
        let (got, here) = (checked_caller_line(true), line!());
        assert_eq!(got, Err(format!("failed at {here}")));
        let (got, here) = (caller_line_with_nested_exits("1"), line!());
        assert_eq!(got, Ok(here + 2));
        let (got, here) = (Counter::default().location(), line!());
        assert_eq!((got.file(), got.line()), (file!(), here));
        let (got, here) = (panic_line(|| positive(-1)), line!());
        assert_eq!(got, here);
        assert_eq!(positive(1), 1);
    });
    // The events still come.
    let tree = log.tree();
    assert!(tree.starts_with("caller_line\n  INFO return=?"), "{tree}");
    assert!(
        tree.contains("checked_caller_line{fail=true}\n  ERROR error=%failed at"),
        "{tree}"
    );
    assert!(
        tree.ends_with("positive{n=1}\n  INFO return=?1\n"),
        "{tree}"
    );
}

// --- The closure under `ret` and `err` runs through a helper of the expansion's own, which
// no name of the user's can take: not a trait named `FnOnce`, not a constant `f` (as an
// identifier pattern would), not a module without the prelude.

mod names_of_the_users {
    use logweave_attributes::instrument;

    #[allow(dead_code)]
    pub trait FnOnce {}

    #[allow(non_upper_case_globals)]
    pub const f: u8 = 1;

    #[instrument(ret)]
    pub fn ret(x: u8) -> u8 {
        x + f
    }

    #[instrument(err)]
    pub fn err(x: u8) -> Result<u8, String> {
        Ok(x + f)
    }
}

#[no_implicit_prelude]
mod without_the_prelude {
    #[::logweave_attributes::instrument(ret)]
    pub fn ret(x: u8) -> u8 {
        x
    }
}

#[test]
fn the_closure_helper_is_the_expansions_own() {
    let log = capture(|| {
        assert_eq!(names_of_the_users::ret(1), 2);
        assert_eq!(names_of_the_users::err(2), Ok(3));
        assert_eq!(without_the_prelude::ret(4), 4);
    });
    assert_eq!(
        log.tree(),
        "ret{x=1}\n  INFO return=?2\nerr{x=2}\nret{x=4}\n  INFO return=?4\n"
    );
}
