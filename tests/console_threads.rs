//! Two threads running the same instrumented functions at the same time, printed by one
//! console printer installed for the whole process, as a program installs it: each line
//! begins with the time and the thread's name, and a span's closing line repeats its name and
//! fields, so that the interleaved lines of the two threads read unambiguously. The order in
//! which the threads print is driven by turns, so the output is always the same. One test,
//! since the global collector cannot be set twice.

use std::sync::{Condvar, Mutex};
use std::thread;

use logweave::collector;
use logweave::console::ConsolePrinter;
use logweave_attributes::instrument;

/// Whose turn it is: a counter that threads wait for and advance.
struct Turns {
    now: Mutex<u32>,
    changed: Condvar,
}

impl Turns {
    fn new() -> Turns {
        Turns {
            now: Mutex::new(0),
            changed: Condvar::new(),
        }
    }

    /// Waits until the counter is `turn`.
    fn wait(&self, turn: u32) {
        let now = self.now.lock().unwrap();
        drop(self.changed.wait_while(now, |now| *now != turn).unwrap());
    }

    /// Moves the counter on to `turn`.
    fn give(&self, turn: u32) {
        *self.now.lock().unwrap() = turn;
        self.changed.notify_all();
    }
}

#[instrument(skip(turns))]
fn job(name: &str, turns: &Turns, mine: u32) {
    inner(0, turns, mine);
}

/// Gives the turn on while its span is open, and waits for it to come back.
#[instrument(level = "debug", skip(turns, mine))]
fn inner(i: u32, turns: &Turns, mine: u32) {
    turns.give(mine + 1);
    turns.wait(mine + 2);
}

/// Runs `job(name)` on a thread of that name when it is turn `mine`: the job's spans open,
/// and it gives the turn to the other thread; once the turn is back (`mine + 2`), its spans
/// close, and it gives the turn on once more.
fn worker<'a>(
    scope: &'a thread::Scope<'a, '_>,
    name: &'static str,
    turns: &'a Turns,
    mine: u32,
) -> thread::ScopedJoinHandle<'a, ()> {
    thread::Builder::new()
        .name(name.to_owned())
        .spawn_scoped(scope, move || {
            turns.wait(mine);
            job(name, turns, mine);
            turns.give(mine + 3);
        })
        .unwrap()
}

#[test]
fn interleaved_threads_are_told_apart() {
    let (printer, out) = ConsolePrinter::buffer();
    let printer = printer
        .with_thread_names(true)
        .with_timestamps(true)
        .with_durations(false);
    collector::set_global_default(printer).unwrap();

    // a opens its spans (turn 0) and gives the turn to b, which opens its own (turn 1); a
    // closes its spans (turn 2), then b (turn 3).
    let turns = Turns::new();
    thread::scope(|scope| {
        let a = worker(scope, "worker-a", &turns, 0);
        let b = worker(scope, "worker-b", &turns, 1);
        a.join().unwrap();
        b.join().unwrap();
    });

    let printed = out.contents();
    // Each line: the time it was printed, then the rest; the times in order.
    let mut times = Vec::new();
    let mut lines = String::new();
    for line in printed.lines() {
        let (time, rest) = line.split_once(' ').unwrap();
        assert!(
            time.len() == 27 && time.ends_with('Z') && time.as_bytes()[10] == b'T',
            "{line}"
        );
        times.push(time.to_owned());
        lines.push_str(rest);
        lines.push('\n');
    }
    let mut sorted = times.clone();
    sorted.sort();
    assert_eq!(times, sorted);
    assert_eq!(
        lines,
        "\
worker-a INFO  job{name=\"worker-a\" mine=0}
worker-a   DEBUG inner{i=0}
worker-b INFO  job{name=\"worker-b\" mine=1}
worker-b   DEBUG inner{i=0}
worker-a   inner{i=0} done
worker-a job{name=\"worker-a\" mine=0} done
worker-b   inner{i=0} done
worker-b job{name=\"worker-b\" mine=1} done
"
    );
}
