//! What a call of an instrumented function costs when nobody wants its span, next to the
//! same function without the attribute. Run it with `scripts/bench-disabled-span.sh` (a
//! release build), or:
//!
//! ```text
//! cargo run --release --example disabled_span [SAMPLES [CALLS]]
//! ```
//!
//! Each sample times CALLS calls (default 200,000) of each variant in turn, starting with a
//! different variant every sample, so that all variants see the same machine; SAMPLES
//! (default 101) such samples are taken. Per variant it prints the time of one call: the
//! median over the samples, the spread (10th and 90th percentile, minimum and maximum), and
//! the median over the samples of the difference to the plain call of the same sample.
//!
//! The variants: `plain`, without the attribute; `no collector`, `#[instrument]` with no
//! collector installed; `not wanted`, `#[instrument]` under a collector that only wants WARN
//! and more severe levels (the span is INFO).

use std::hint::black_box;
use std::time::Instant;

use logweave::testing::TestCollector;
use logweave::{collector, Level};
use logweave_attributes::instrument;

#[inline(never)]
fn plain(a: u64, b: &str) -> u64 {
    a.wrapping_mul(31).wrapping_add(b.len() as u64)
}

#[inline(never)]
#[instrument]
fn instrumented(a: u64, b: &str) -> u64 {
    a.wrapping_mul(31).wrapping_add(b.len() as u64)
}

/// Nanoseconds per call of `f`, over `calls` calls.
fn time(calls: u64, f: fn(u64, &str) -> u64) -> f64 {
    let start = Instant::now();
    let mut acc = 0u64;
    for i in 0..calls {
        acc = acc.wrapping_add(f(black_box(i), black_box("text")));
    }
    black_box(acc);
    start.elapsed().as_nanos() as f64 / calls as f64
}

/// The value at `q` (0 to 1) of sorted values, by the nearest rank.
fn quantile(sorted: &[f64], q: f64) -> f64 {
    sorted[((sorted.len() - 1) as f64 * q).round() as usize]
}

fn load_average() -> String {
    std::fs::read_to_string("/proc/loadavg")
        .map(|s| s.split_whitespace().take(3).collect::<Vec<_>>().join(" "))
        .unwrap_or_else(|_| String::from("unknown"))
}

fn main() {
    let mut args = std::env::args().skip(1).map(|a| a.parse::<u64>());
    let samples = args
        .next()
        .transpose()
        .expect("SAMPLES is a number")
        .unwrap_or(101);
    let calls = args
        .next()
        .transpose()
        .expect("CALLS is a number")
        .unwrap_or(200_000);
    assert!(
        samples > 0 && calls > 0,
        "SAMPLES and CALLS must be positive"
    );

    type Variant = (&'static str, fn(u64) -> f64);
    let variants: [Variant; 3] = [
        ("plain", |calls| time(calls, plain)),
        ("no collector", |calls| time(calls, instrumented)),
        ("not wanted", |calls| {
            let _guard = collector::set_default(TestCollector::with_max_level(Level::WARN));
            time(calls, instrumented)
        }),
    ];

    println!(
        "{samples} samples of {calls} calls per variant, interleaved; load average before: {}",
        load_average()
    );
    // One round unmeasured, to warm caches and the thread's collector list.
    for (_, run) in &variants {
        run(calls);
    }
    let mut times = vec![Vec::new(); variants.len()];
    for sample in 0..samples as usize {
        for k in 0..variants.len() {
            let v = (sample + k) % variants.len();
            times[v].push(variants[v].1(calls));
        }
    }

    println!(
        "{:<13} {:>8} {:>8} {:>8} {:>8} {:>8} {:>12}",
        "ns per call", "median", "p10", "p90", "min", "max", "- plain"
    );
    for (v, (name, _)) in variants.iter().enumerate() {
        let mut sorted = times[v].clone();
        sorted.sort_by(f64::total_cmp);
        let mut over: Vec<f64> = times[v].iter().zip(&times[0]).map(|(t, p)| t - p).collect();
        over.sort_by(f64::total_cmp);
        println!(
            "{name:<13} {:>8.2} {:>8.2} {:>8.2} {:>8.2} {:>8.2} {:>12.2}",
            quantile(&sorted, 0.5),
            quantile(&sorted, 0.1),
            quantile(&sorted, 0.9),
            sorted[0],
            sorted[sorted.len() - 1],
            quantile(&over, 0.5),
        );
    }
    println!("load average after: {}", load_average());
}
