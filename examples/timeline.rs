//! Where does the time go? A small program with nested calls, work spread over threads and two
//! async tasks that take turns, recorded by the trace-file collector into two files:
//!
//! ```text
//! cargo run --example timeline
//! ```
//!
//! `target/timeline/trace.json` opens in the common trace viewers (it is in the Trace Event
//! Format); `target/timeline/timeline.html` is a page of its own that draws the same spans as a
//! flame chart per thread: hover a span for its fields, zoom with the wheel or the buttons.

use std::future::Future;
use std::path::Path;
use std::pin::Pin;
use std::task::{Context, Poll, Waker};
use std::thread;
use std::time::Duration;

use logweave::trace_file::TraceFile;
use logweave::{collector, event, Level};
use logweave_attributes::instrument;

fn main() -> std::io::Result<()> {
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("target/timeline");
    std::fs::create_dir_all(&dir)?;
    let (trace, guard) = TraceFile::create(dir.join("trace.json"))?;
    collector::set_global_default(trace).expect("the first collector of the program");

    let report = build_report(3);
    println!("report: {report} lines");

    guard.flush()?;
    guard.save_as(dir.join("timeline.html"))?;
    println!("wrote {}", guard.path().display());
    println!("wrote {}", dir.join("timeline.html").display());
    Ok(())
}

#[instrument]
fn build_report(parts: usize) -> usize {
    let rows = load_rows(parts);
    let totals = summarise(&rows);
    let pages = run_tasks(&["cover", "appendix"]);
    totals + pages
}

#[instrument]
fn load_rows(parts: usize) -> Vec<u64> {
    (0..parts as u64).map(parse_part).collect()
}

#[instrument]
fn parse_part(part: u64) -> u64 {
    pause(2 + part);
    part * 10
}

/// Each row summed on a thread of its own.
#[instrument(skip(rows), fields(rows = rows.len()))]
fn summarise(rows: &[u64]) -> usize {
    thread::scope(|scope| {
        let workers: Vec<_> = rows
            .iter()
            .enumerate()
            .map(|(i, &row)| {
                thread::Builder::new()
                    .name(format!("worker-{i}"))
                    .spawn_scoped(scope, move || sum_row(row))
                    .expect("a worker thread")
            })
            .collect();
        workers.into_iter().map(|w| w.join().unwrap()).sum()
    })
}

#[instrument]
fn sum_row(row: u64) -> usize {
    pause(4 + row / 5);
    event!(Level::DEBUG, row, "summed");
    row as usize
}

/// Two async tasks on one thread, polled in turn: each one's span is entered once per poll.
#[instrument]
fn run_tasks(names: &[&str]) -> usize {
    let mut tasks: Vec<Pin<Box<dyn Future<Output = usize>>>> = names
        .iter()
        .map(|&name| Box::pin(render_page(name)) as _)
        .collect();
    let mut done = 0;
    let mut cx = Context::from_waker(Waker::noop());
    while !tasks.is_empty() {
        tasks.retain_mut(|task| match task.as_mut().poll(&mut cx) {
            Poll::Ready(lines) => {
                done += lines;
                false
            }
            Poll::Pending => true,
        });
    }
    done
}

#[instrument]
async fn render_page(name: &str) -> usize {
    let mut lines = 0;
    for step in 0..3 {
        pause(1);
        lines += layout(name, step);
        YieldNow(true).await;
    }
    lines
}

#[instrument]
fn layout(name: &str, step: u32) -> usize {
    pause(1);
    name.len() + step as usize
}

/// Pending once, then ready: the task gives the thread to the other task.
struct YieldNow(bool);

impl Future for YieldNow {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<()> {
        if std::mem::take(&mut self.0) {
            Poll::Pending
        } else {
            Poll::Ready(())
        }
    }
}

fn pause(ms: u64) {
    thread::sleep(Duration::from_millis(ms));
}
