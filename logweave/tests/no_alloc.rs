//! A disabled span allocates nothing: calls of functions in the shapes that
//! `#[instrument]` generates, counted by a global allocator, with no
//! collector and with a collector that does not want their level.
//!
//! The allocator counts per thread, so the tests running beside each other
//! (and the test harness) do not disturb the counts.

use std::alloc::{GlobalAlloc, Layout, System};
use std::cell::Cell;

use logweave::collector;
use logweave::level_filters::{self, LevelFilter};
use logweave::testing::{block_on, TestCollector};
use logweave::Level;

struct Counting;

thread_local! {
    /// No destructor, so the allocator can use it at any moment of a thread's life.
    static ALLOCATIONS: Cell<usize> = const { Cell::new(0) };
}

fn count() {
    let _ = ALLOCATIONS.try_with(|n| n.set(n.get() + 1));
}

// SAFETY: every call is forwarded to the system allocator unchanged.
unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        count();
        unsafe { System.alloc(layout) }
    }

    unsafe fn alloc_zeroed(&self, layout: Layout) -> *mut u8 {
        count();
        unsafe { System.alloc_zeroed(layout) }
    }

    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        count();
        unsafe { System.realloc(ptr, layout, new_size) }
    }

    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        unsafe { System.dealloc(ptr, layout) }
    }
}

#[global_allocator]
static GLOBAL: Counting = Counting;

/// The allocations that `f` makes on this thread.
fn allocations(f: impl FnOnce()) -> usize {
    let before = ALLOCATIONS.with(Cell::get);
    f();
    ALLOCATIONS.with(Cell::get) - before
}

// #[instrument(fields(n = 1, later))]
// fn plain(a: u8, b: &[u8], c: &str) -> usize { .. }
fn plain(a: u8, b: &[u8], c: &str) -> usize {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::INFO)
            || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
        {
            __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "plain", a = a, b = ::logweave::field::debug(&b), c = c, n = 1, later = ::logweave::field::Empty);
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
                let __logweave_attr_fake_return: usize = loop {};
                return __logweave_attr_fake_return;
            }
            {
                ::logweave::event!(
                    ::logweave::Level::INFO,
                    len = b.len(),
                    "{} bytes of {}",
                    b.len(),
                    c
                );
                ::logweave::Span::current().record("later", a);
                b.len() + usize::from(a) + c.len()
            }
        }
    }
}

// #[instrument(name = NAME, target = TARGET, err, ret)]
// fn checked(a: u8) -> Result<u8, &'static str> { .. }
const NAME: &str = "checked_by_name";
const TARGET: &str = "app::checked";
fn checked(a: u8) -> Result<u8, &'static str> {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::INFO)
        || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
    {
        __logweave_attr_span =
            ::logweave::span!(target: TARGET, ::logweave::Level::INFO, NAME, a = a,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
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
            let __logweave_attr_fake_return: Result<u8, &'static str> = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a == 0 {
                return Err("zero");
            }
            Ok(a)
        }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            ::logweave::event!(target: TARGET, ::logweave::Level::INFO, return = ?x);
            Ok(x)
        }
        Err(e) => {
            ::logweave::event!(target: TARGET, ::logweave::Level::ERROR, error = %e);
            Err(e)
        }
    }
}

// #[instrument(level = "debug", ret)]
// async fn later(a: u8) -> u8 { a + 1 }
async fn later(a: u8) -> u8 {
    {}
    let __logweave_attr_span =
        ::logweave::span!(target: module_path!(), ::logweave::Level::DEBUG, "later", a = a,);
    let __logweave_instrument_future = async move {
        let x = async move {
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
                a + 1
            }
        }
        .await;
        ::logweave::event!(target: module_path!(), ::logweave::Level::DEBUG, return = ?x);
        x
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}

/// Calls every shape, both results of `checked` included.
fn calls() {
    assert_eq!(plain(1, &[2, 3], "four"), 7);
    assert_eq!(checked(5), Ok(5));
    assert_eq!(checked(0), Err("zero"));
    assert_eq!(block_on(later(6)), 7);
}

// One test, since it lowers the global maximum level for a while.
#[test]
fn disabled_spans_and_dropped_events_allocate_nothing() {
    // Only collectors that want none of the spans and events above: the most
    // verbose level they use is DEBUG, the least verbose ERROR.
    type Case = (&'static str, LevelFilter, Option<fn() -> TestCollector>);
    let cases: &[Case] = &[
        ("no collector", LevelFilter::TRACE, None),
        (
            "a collector for nothing",
            LevelFilter::TRACE,
            Some(|| TestCollector::with_max_level(LevelFilter::OFF)),
        ),
        (
            "a collector refusing by name and target",
            LevelFilter::TRACE,
            Some(|| {
                TestCollector::with_filter(|m| {
                    !["plain", NAME, "later", "event"].contains(&m.name())
                        && !m.target().starts_with("app")
                })
            }),
        ),
        (
            "a collector for everything, the maximum level off",
            LevelFilter::OFF,
            Some(TestCollector::new),
        ),
    ];
    for (what, max_level, collector) in cases {
        level_filters::set_max_level(*max_level);
        let made = match collector {
            None => allocations(calls),
            Some(make) => {
                let _guard = collector::set_default(make());
                allocations(calls)
            }
        };
        level_filters::set_max_level(LevelFilter::TRACE);
        assert_eq!(made, 0, "{what}");
    }

    // The other side: the counter does see the allocations of the spans and
    // events that a collector wants, even of one level only.
    let collector = TestCollector::with_max_level(Level::ERROR);
    let _guard = collector::set_default(collector.clone());
    assert!(allocations(|| assert_eq!(checked(0), Err("zero"))) > 0);
    assert_eq!(collector.log().tree(), "ERROR error=%zero\n");
    assert_eq!(allocations(|| assert_eq!(checked(1), Ok(1))), 0);
}
