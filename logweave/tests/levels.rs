//! Levels, the global maximum level and the log bridge. Both settings are
//! global to the process, so the tests of this file take turns.

use std::sync::{mpsc, Mutex, MutexGuard};
use std::thread;

use logweave::level_filters::{self, LevelFilter, STATIC_MAX_LEVEL};
use logweave::testing::{capture, TestCollector};
use logweave::{collector, event, if_log_enabled, level_enabled, log_bridge, span, Level, Span};

/// Serialises the tests and puts both global settings back afterwards.
struct Globals(#[allow(dead_code)] MutexGuard<'static, ()>);

fn globals() -> Globals {
    static TURN: Mutex<()> = Mutex::new(());
    Globals(TURN.lock().unwrap_or_else(|p| p.into_inner()))
}

impl Drop for Globals {
    fn drop(&mut self) {
        level_filters::set_max_level(LevelFilter::TRACE);
        log_bridge::disable();
    }
}

#[test]
fn levels_are_ordered_by_verbosity() {
    let ordered = [
        Level::ERROR,
        Level::WARN,
        Level::INFO,
        Level::DEBUG,
        Level::TRACE,
    ];
    assert!(ordered.windows(2).all(|pair| pair[0] < pair[1]));
    let names: Vec<_> = ordered.iter().map(|l| l.to_string()).collect();
    assert_eq!(names, ["ERROR", "WARN", "INFO", "DEBUG", "TRACE"]);

    assert!(LevelFilter::OFF < LevelFilter::ERROR);
    assert!(Level::ERROR > LevelFilter::OFF);
    assert!(Level::INFO <= LevelFilter::INFO && Level::INFO == LevelFilter::INFO);
    assert!(Level::DEBUG > LevelFilter::INFO);
    assert!(LevelFilter::WARN < Level::INFO);
    assert!(::logweave::Level::INFO <= ::logweave::level_filters::STATIC_MAX_LEVEL);
    assert!(Level::TRACE <= STATIC_MAX_LEVEL);
    assert_eq!(
        LevelFilter::from_level(Level::WARN).into_level(),
        Some(Level::WARN)
    );
    assert_eq!(LevelFilter::OFF.into_level(), None);
    assert!(LevelFilter::DEBUG.allows(Level::INFO) && !LevelFilter::DEBUG.allows(Level::TRACE));
    assert_eq!(
        format!("{:?} {}", LevelFilter::OFF, LevelFilter::TRACE),
        "OFF TRACE"
    );
}

// #[instrument(level = "debug")] fn quiet(n: u8) -> u8 { n + 1 }
fn quiet(n: u8) -> u8 {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::DEBUG)
            || ::logweave::if_log_enabled!(::logweave::Level::DEBUG, { true } else { false })
        {
            __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::DEBUG, "quiet", n = n,);
            __logweave_attr_guard = __logweave_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: u8 = loop {};
                return __logweave_attr_fake_return;
            }
            {
                assert_eq!(Span::current().is_disabled(), !level_enabled!(Level::DEBUG));
                n + 1
            }
        }
    }
}

#[test]
fn level_enabled_needs_a_collector_and_a_passing_level() {
    // Every test of this file that installs a collector takes its turn, so none is
    // installed on another thread meanwhile.
    let _turn = globals();
    // The global maximum level, the collectors installed on this thread, a level, and
    // whether `level_enabled!` says yes.
    let cases = [
        (LevelFilter::TRACE, 0, Level::ERROR, false),
        (LevelFilter::INFO, 0, Level::INFO, false),
        (LevelFilter::TRACE, 1, Level::TRACE, true),
        (LevelFilter::INFO, 1, Level::INFO, true),
        (LevelFilter::INFO, 1, Level::DEBUG, false),
        (LevelFilter::OFF, 1, Level::ERROR, false),
        (LevelFilter::WARN, 2, Level::WARN, true),
        (LevelFilter::WARN, 2, Level::INFO, false),
    ];
    for (max, collectors, level, enabled) in cases {
        level_filters::set_max_level(max);
        let guards: Vec<_> = (0..collectors)
            .map(|_| collector::set_default(TestCollector::new()))
            .collect();
        let case = format!("max {max:?}, {collectors} collectors, {level:?}");
        assert_eq!(level_enabled!(level), enabled, "{case}");
        assert_eq!(level_filters::max_level(), max, "{case}");
        // Dropping the guards one by one: enabled until the last is gone.
        for (left, guard) in guards.into_iter().enumerate().rev() {
            drop(guard);
            assert_eq!(
                level_enabled!(level),
                enabled && left > 0,
                "{case}, {left} left"
            );
        }
    }
}

#[test]
fn a_collector_on_another_thread_lets_the_first_test_pass_but_not_the_span() {
    let _turn = globals();
    let (installed, wait) = mpsc::channel();
    let (done, finish) = mpsc::channel::<()>();
    let other = thread::spawn(move || {
        let collector = TestCollector::new();
        let _guard = collector::set_default(collector.clone());
        installed.send(()).unwrap();
        finish.recv().unwrap();
        collector.log()
    });
    wait.recv().unwrap();
    // The first test is one word for the whole process: it passes here too, and this
    // thread's lookup then finds no collector.
    assert!(level_enabled!(Level::INFO));
    assert!(span!(Level::INFO, "here").is_disabled());
    done.send(()).unwrap();
    assert!(other.join().unwrap().is_empty());
    assert!(!level_enabled!(Level::INFO));
}

#[test]
fn the_global_maximum_level_filters_spans_and_events() {
    let _turn = globals();
    level_filters::set_max_level(LevelFilter::INFO);
    let log = capture(|| {
        assert_eq!(quiet(1), 2);
        assert!(span!(Level::DEBUG, "debug").is_disabled());
        assert!(!span!(Level::WARN, "warn").is_disabled());
        event!(Level::TRACE, "dropped");
        event!(Level::INFO, "kept");
    });
    assert_eq!(log.tree(), "warn\nINFO kept\n");

    level_filters::set_max_level(LevelFilter::OFF);
    let log = capture(|| {
        assert!(span!(Level::ERROR, "error").is_disabled());
        event!(Level::ERROR, "dropped");
    });
    assert!(log.is_empty());

    level_filters::set_max_level(LevelFilter::TRACE);
    let log = capture(|| assert_eq!(quiet(4), 5));
    assert_eq!(log.tree(), "quiet{n=4}\n");
}

#[test]
fn if_log_enabled_follows_the_bridge() {
    let _turn = globals();
    assert_eq!(log_bridge::level(), LevelFilter::OFF);
    assert!(!if_log_enabled!(Level::ERROR, { true } else { false }));
    let mut ran = false;
    if_log_enabled!(Level::ERROR, {
        ran = true;
    });
    assert!(!ran);

    log_bridge::enable(LevelFilter::INFO);
    assert_eq!(log_bridge::level(), LevelFilter::INFO);
    assert!(if_log_enabled!(Level::INFO, { true } else { false }));
    assert!(!if_log_enabled!(Level::DEBUG, { true } else { false }));
    if_log_enabled!(Level::WARN, {
        ran = true;
    });
    assert!(ran);

    // With the level filtered out but the bridge on, the synchronous shape
    // still asks for the span; the span itself is disabled by the level.
    level_filters::set_max_level(LevelFilter::WARN);
    log_bridge::enable(LevelFilter::TRACE);
    let log = capture(|| assert_eq!(quiet(1), 2));
    assert!(log.is_empty());

    log_bridge::disable();
    assert!(!if_log_enabled!(Level::ERROR, { true } else { false }));
}
