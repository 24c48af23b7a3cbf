//! What a span costs with each collector: a span made, entered, left and dropped, with two
//! fields, timed over many spans per round and rounds interleaved (no collector, a collector that keeps nothing, the console
//! printer writing to `io::sink()`, the trace file). Prints the median and the spread of the
//! rounds, in nanoseconds per span. Run it optimised: `scripts/bench-trace-file.sh`.

use std::time::Instant;

use logweave::collector::{Attributes, Collector, Event};
use logweave::console::ConsolePrinter;
use logweave::field::Field;
use logweave::span::Id;
use logweave::trace_file::TraceFile;
use logweave::{collector, span, Level};

const SPANS: u64 = 50_000;

/// Wants everything and keeps nothing: what the framework itself costs with a collector.
struct Nothing;

impl Collector for Nothing {
    fn new_span(&self, _: &Attributes<'_>) {}
    fn record(&self, _: Id, _: &Field) {}
    fn follows_from(&self, _: Id, _: Id) {}
    fn event(&self, _: &Event<'_>) {}
    fn enter(&self, _: Id) {}
    fn exit(&self, _: Id) {}
}

fn spans() {
    for i in 0..SPANS {
        let span = span!(Level::INFO, "work", i = i, label = "x");
        let _entered = span.enter();
        std::hint::black_box(&span);
    }
}

fn per_span(f: impl FnOnce()) -> f64 {
    let start = Instant::now();
    f();
    start.elapsed().as_nanos() as f64 / SPANS as f64
}

fn main() {
    let rounds: usize = std::env::args()
        .nth(1)
        .and_then(|n| n.parse().ok())
        .unwrap_or(11);
    let dir = std::env::temp_dir().join(format!("logweave-cost-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let mut none = Vec::new();
    let mut nothing = Vec::new();
    let mut console = Vec::new();
    let mut trace = Vec::new();
    for round in 0..rounds {
        none.push(per_span(spans));
        nothing.push(per_span(|| collector::with_default(Nothing, spans)));
        console.push(per_span(|| {
            let printer = ConsolePrinter::new(std::io::sink()).with_durations(true);
            collector::with_default(printer, spans)
        }));
        let (file, guard) = TraceFile::create(dir.join(format!("{round}.json"))).unwrap();
        trace.push(per_span(|| collector::with_default(file, spans)));
        // Writing the file is not part of a span's cost: it happens once, at the end.
        drop(guard);
    }
    let _ = std::fs::remove_dir_all(&dir);
    println!("ns per span (made, entered, left, dropped; 2 fields), {SPANS} spans x {rounds} rounds: median [min .. max]");
    for (name, mut times) in [
        ("no collector", none),
        ("keeps nothing", nothing),
        ("console printer", console),
        ("trace file", trace),
    ] {
        times.sort_by(|a, b| a.partial_cmp(b).unwrap());
        println!(
            "{name:<16} {:>8.1} [{:.1} .. {:.1}]",
            times[times.len() / 2],
            times[0],
            times[times.len() - 1]
        );
    }
}
