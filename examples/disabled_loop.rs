//! What a call of a tiny instrumented function costs in a loop when nobody listens, next to the
//! same function without the attribute, in the profile it is built in (the dev profile, which
//! `cargo test` builds, or release). `scripts/bench-dev-disabled.sh` builds it both ways and
//! runs the two builds in turn; one run:
//!
//! ```text
//! cargo run --example disabled_loop [CALLS]
//! ```
//!
//! times CALLS calls (default 10,000,000) of each variant once, in an order that the
//! environment variable `LW_ROUND` (a number, default 0) rotates, and prints one line per
//! variant: its name and the nanoseconds of one call.
//!
//! The variants: `plain`, without the attribute; `tests only`, the plain function after the
//! two tests that the attribute puts first (`level_enabled!` and `if_log_enabled!`), with no
//! collector: the yardstick of what those cost; `no collector`, `#[instrument(skip_all)]`
//! with no collector installed; `wants nothing`, under a collector whose `enabled` says no to
//! everything; `level off`, under a collector that wants everything, with the global maximum
//! level set to OFF.

use std::hint::black_box;
use std::time::Instant;

use logweave::collector::{self, Attributes, Collector, Event};
use logweave::field::Field;
use logweave::level_filters::{self, LevelFilter};
use logweave::testing::TestCollector;
use logweave::{Id, Metadata};
use logweave_attributes::instrument;

fn plain(a: u64) -> u64 {
    a.wrapping_mul(3) ^ 1
}

#[instrument(skip_all)]
fn instrumented(a: u64) -> u64 {
    a.wrapping_mul(3) ^ 1
}

/// Only the two tests that the instrumented function makes first, as a yardstick: what is
/// left of its cost when the branch is not taken, without the span's and the guard's locals.
fn tests_only(a: u64) -> u64 {
    if logweave::level_enabled!(logweave::Level::INFO)
        || logweave::if_log_enabled!(logweave::Level::INFO, { true } else { false })
    {
        black_box(());
    }
    a.wrapping_mul(3) ^ 1
}

/// Wants nothing: every span is disabled by its answer.
struct Nothing;

impl Collector for Nothing {
    fn enabled(&self, _: &Metadata) -> bool {
        false
    }
    fn new_span(&self, _: &Attributes<'_>) {}
    fn record(&self, _: Id, _: &Field) {}
    fn follows_from(&self, _: Id, _: Id) {}
    fn event(&self, _: &Event<'_>) {}
    fn enter(&self, _: Id) {}
    fn exit(&self, _: Id) {}
}

/// Nanoseconds per call of `$f`, over `$calls` calls: a function per `$f`, so that its loop
/// calls it directly, as a program would (an optimised build may inline it), and the variants
/// that differ only in the collector run the same machine code.
macro_rules! timed {
    ($name:ident, $f:ident) => {
        #[inline(never)]
        fn $name(calls: u64) -> f64 {
            let start = Instant::now();
            let mut acc = 0u64;
            for i in 0..calls {
                acc = acc.wrapping_add($f(black_box(i)));
            }
            black_box(acc);
            start.elapsed().as_nanos() as f64 / calls as f64
        }
    };
}
timed!(time_plain, plain);
timed!(time_instrumented, instrumented);
timed!(time_tests_only, tests_only);

fn main() {
    let calls = std::env::args()
        .nth(1)
        .map(|a| a.parse::<u64>().expect("CALLS is a number"))
        .unwrap_or(10_000_000);
    let round = std::env::var("LW_ROUND")
        .ok()
        .and_then(|r| r.parse::<usize>().ok())
        .unwrap_or(0);
    assert!(calls > 0, "CALLS must be positive");

    type Variant = (&'static str, fn(u64) -> f64);
    let variants: [Variant; 5] = [
        ("plain", time_plain),
        ("tests only", time_tests_only),
        ("no collector", time_instrumented),
        ("wants nothing", |calls| {
            let _guard = collector::set_default(Nothing);
            time_instrumented(calls)
        }),
        ("level off", |calls| {
            let everything = TestCollector::new();
            let _guard = collector::set_default(everything.clone());
            level_filters::set_max_level(LevelFilter::OFF);
            let ns = time_instrumented(calls);
            level_filters::set_max_level(LevelFilter::TRACE);
            assert!(everything.log().is_empty(), "a span passed the level");
            ns
        }),
    ];
    // A short warm-up of every variant, then each once, timed.
    for (_, run) in &variants {
        run(calls / 100 + 1);
    }
    for k in 0..variants.len() {
        let (name, run) = variants[(round + k) % variants.len()];
        println!("{name}\t{:.3}", run(calls));
    }
}
