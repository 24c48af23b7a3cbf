//! `err` and `ret`: the events for a returned error or value, their formatting modes and
//! levels, and bodies that leave early with `return` or `?`.

use std::fmt;
use std::num::ParseIntError;

use logweave::field::Recorded;
use logweave::testing::capture;
use logweave::Level;
use logweave_attributes::instrument;

#[instrument(err)]
fn err_default(s: &str) -> Result<u8, ParseIntError> {
    s.parse()
}

#[instrument(err(Debug))]
fn err_debug(s: &str) -> Result<u8, ParseIntError> {
    s.parse()
}

#[instrument(err(Display, level = "warn"))]
fn err_display_warn(s: &str) -> Result<u8, ParseIntError> {
    s.parse()
}

#[instrument(level = "trace", err(level = 4))]
fn err_level_number(s: &str) -> Result<u8, ParseIntError> {
    s.parse()
}

#[instrument(err(level = Level::INFO))]
fn err_level_path(s: &str) -> Result<u8, ParseIntError> {
    s.parse()
}

#[test]
fn err_reports_only_errors_with_its_mode_and_level() {
    let log = capture(|| {
        assert_eq!(err_default("7"), Ok(7));
        assert!(err_default("x").is_err());
        assert!(err_debug("x").is_err());
        assert!(err_display_warn("x").is_err());
        assert!(err_level_number("x").is_err());
        assert!(err_level_path("x").is_err());
    });
    // The error event's level is its own (ERROR unless given), not the span's.
    assert_eq!(
        log.tree(),
        "err_default{s=7}\n\
         err_default{s=x}\n  ERROR error=%invalid digit found in string\n\
         err_debug{s=x}\n  ERROR error=?ParseIntError { kind: InvalidDigit }\n\
         err_display_warn{s=x}\n  WARN error=%invalid digit found in string\n\
         err_level_number{s=x}\n  WARN error=%invalid digit found in string\n\
         err_level_path{s=x}\n  INFO error=%invalid digit found in string\n"
    );
    assert_eq!(log.span("err_level_number").level, Level::TRACE);
    let modes: Vec<Recorded> = log
        .events()
        .iter()
        .map(|e| e.field("error").unwrap().recorded())
        .collect();
    assert_eq!(
        modes,
        [
            Recorded::Display,
            Recorded::Debug,
            Recorded::Display,
            Recorded::Display,
            Recorded::Display
        ]
    );
}

#[instrument(ret)]
fn ret_default(n: u8) -> Vec<u8> {
    vec![n; 2]
}

#[instrument(ret(Display))]
fn ret_display(name: &str) -> String {
    format!("hello, {name}")
}

#[instrument(level = "debug", ret)]
fn ret_at_span_level(n: u8) -> u8 {
    n
}

#[instrument(level = "debug", ret(level = "warn", Debug))]
fn ret_own_level(n: u8) -> u8 {
    n
}

#[instrument(ret)]
fn ret_unit() {}

#[test]
fn ret_reports_the_value_with_its_mode_at_the_spans_level_by_default() {
    let log = capture(|| {
        assert_eq!(ret_default(3), [3, 3]);
        assert_eq!(ret_display("ada"), "hello, ada");
        assert_eq!(ret_at_span_level(4), 4);
        assert_eq!(ret_own_level(5), 5);
        ret_unit();
    });
    assert_eq!(
        log.tree(),
        "ret_default{n=3}\n  INFO return=?[3, 3]\n\
         ret_display{name=ada}\n  INFO return=%hello, ada\n\
         ret_at_span_level{n=4}\n  DEBUG return=?4\n\
         ret_own_level{n=5}\n  WARN return=?5\n\
         ret_unit\n  INFO return=?()\n"
    );
}

#[instrument(target = "app", err, ret)]
fn both(n: u8) -> Result<u8, String> {
    if n == 0 {
        Err(String::from("zero"))
    } else {
        Ok(n + 1)
    }
}

#[instrument(err, err(Debug), ret(Display), ret)]
fn later_event_options_replace_earlier_ones(n: u8) -> Result<u8, String> {
    if n == 0 {
        Err(String::from("zero"))
    } else {
        Ok(n)
    }
}

#[instrument(err)]
fn ok_unit(fail: bool) -> Result<(), String> {
    if fail {
        return Err(String::from("failed"));
    }
    Ok(())
}

#[test]
fn err_and_ret_together_report_one_event_per_call() {
    let log = capture(|| {
        assert_eq!(both(1), Ok(2));
        assert_eq!(both(0), Err(String::from("zero")));
        assert_eq!(later_event_options_replace_earlier_ones(1), Ok(1));
        assert!(later_event_options_replace_earlier_ones(0).is_err());
        assert_eq!(ok_unit(false), Ok(()));
        assert!(ok_unit(true).is_err());
    });
    assert_eq!(
        log.tree(),
        "both{n=1}\n  INFO return=?2\n\
         both{n=0}\n  ERROR error=%zero\n\
         later_event_options_replace_earlier_ones{n=1}\n  INFO return=?1\n\
         later_event_options_replace_earlier_ones{n=0}\n  ERROR error=?\"zero\"\n\
         ok_unit{fail=false}\n\
         ok_unit{fail=true}\n  ERROR error=%failed\n"
    );
    // The events happen inside the span, before it is exited.
    assert!(log
        .timeline()
        .windows(2)
        .any(|w| w == ["event ERROR error=%zero", "exit both"]));
}

#[derive(Debug, PartialEq)]
enum AppError {
    Parse(ParseIntError),
    TooBig(u32),
}

impl fmt::Display for AppError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            AppError::Parse(e) => write!(f, "parse: {e}"),
            AppError::TooBig(n) => write!(f, "too big: {n}"),
        }
    }
}

impl From<ParseIntError> for AppError {
    fn from(e: ParseIntError) -> AppError {
        AppError::Parse(e)
    }
}

#[instrument(err, ret)]
fn question_mark(s: &str) -> Result<u32, AppError> {
    // `?` converts through `From`: the body's error type is the declared one.
    let n: u32 = s.parse()?;
    if n > 100 {
        return Err(AppError::TooBig(n));
    }
    Ok(n * 2)
}

#[instrument(ret)]
fn early_return(n: u8) -> u8 {
    if n > 10 {
        return 0;
    }
    for i in 0..n {
        if i == 3 {
            return i;
        }
    }
    n
}

#[test]
fn return_and_question_mark_in_the_body_reach_the_events() {
    let log = capture(|| {
        assert_eq!(question_mark("21"), Ok(42));
        assert!(matches!(question_mark("x"), Err(AppError::Parse(_))));
        assert_eq!(question_mark("200"), Err(AppError::TooBig(200)));
        assert_eq!(early_return(11), 0);
        assert_eq!(early_return(5), 3);
        assert_eq!(early_return(2), 2);
    });
    assert_eq!(
        log.tree(),
        "question_mark{s=21}\n  INFO return=?42\n\
         question_mark{s=x}\n  ERROR error=%parse: invalid digit found in string\n\
         question_mark{s=200}\n  ERROR error=%too big: 200\n\
         early_return{n=11}\n  INFO return=?0\n\
         early_return{n=5}\n  INFO return=?3\n\
         early_return{n=2}\n  INFO return=?2\n"
    );
    for span in log.spans() {
        assert_eq!((span.enters, span.exits, span.closed), (1, 1, true));
    }
}

#[instrument(ret, err)]
fn moves_its_parameters(v: Vec<String>, sep: String) -> Result<String, String> {
    // The body owns its parameters: it may move them, after the span recorded them.
    let parts: Vec<String> = v;
    let joined = parts.join(sep.as_str());
    if joined.is_empty() {
        Err(joined)
    } else {
        Ok(joined)
    }
}

#[test]
fn the_body_may_move_parameters_that_the_span_recorded() {
    let log = capture(|| {
        let value = moves_its_parameters(vec!["a".into(), "b".into()], "-".into());
        assert_eq!(value, Ok(String::from("a-b")));
    });
    assert_eq!(
        log.tree(),
        "moves_its_parameters{v=?[\"a\", \"b\"] sep=-}\n  INFO return=?\"a-b\"\n"
    );
}

#[test]
fn without_a_collector_the_functions_still_run() {
    assert_eq!(question_mark("1"), Ok(2));
    assert_eq!(both(0), Err(String::from("zero")));
    assert_eq!(early_return(5), 3);
}

/// An alias of `Result`, of the standard library's and of the crate's own: `err` needs the
/// type to be a `Result`, not to be written as one.
type Parsed<T> = Result<T, ParseIntError>;

#[instrument(err)]
fn err_through_io_alias(fail: bool) -> std::io::Result<u8> {
    if fail {
        return Err(std::io::Error::other("disk gone"));
    }
    Ok(1)
}

#[instrument(err, ret)]
async fn err_through_own_alias(s: &str) -> Parsed<u8> {
    s.parse()
}

#[test]
fn err_works_through_aliases_of_result() {
    let log = capture(|| {
        assert_eq!(err_through_io_alias(false).unwrap(), 1);
        assert!(err_through_io_alias(true).is_err());
        let waker = std::task::Waker::noop();
        let mut cx = std::task::Context::from_waker(waker);
        for s in ["3", "x"] {
            let mut f = std::pin::pin!(err_through_own_alias(s));
            assert!(std::future::Future::poll(f.as_mut(), &mut cx).is_ready());
        }
    });
    assert_eq!(
        log.tree(),
        "err_through_io_alias{fail=false}\n\
         err_through_io_alias{fail=true}\n  ERROR error=%disk gone\n\
         err_through_own_alias{s=3}\n  INFO return=?3\n\
         err_through_own_alias{s=x}\n  ERROR error=%invalid digit found in string\n"
    );
}
