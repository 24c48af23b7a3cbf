//! The trace-file collector with instrumented code: nested calls, threads with names, an async
//! function polled on two threads, strings that need escaping; the files are read back by
//! Python's JSON parser (`tests/support/trace_summary.py`), which prints each stretch with the
//! stretches around it in time on its thread.
//!
//! One test in this binary: the collector is the process's global one, as in a program.

use std::future::Future;
use std::path::{Path, PathBuf};
use std::pin::Pin;
use std::process::Command;
use std::sync::mpsc;
use std::task::{Context, Poll, Waker};
use std::thread;

use logweave::trace_file::TraceFile;
use logweave::{collector, event, Level};
use logweave_attributes::instrument;

#[instrument]
fn outer(n: u32) -> u32 {
    middle(n) + middle(n + 1)
}

#[instrument]
fn middle(m: u32) -> u32 {
    event!(Level::INFO, m, "in middle");
    leaf(m)
}

#[instrument(fields(label = "leaf"))]
fn leaf(k: u32) -> u32 {
    k * 2
}

#[instrument(ret)]
fn quoted(text: &str) -> usize {
    text.len()
}

/// Pending once, then ready.
struct YieldOnce(bool);

impl Future for YieldOnce {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<()> {
        if std::mem::take(&mut self.0) {
            Poll::Pending
        } else {
            Poll::Ready(())
        }
    }
}

#[instrument]
async fn fetch(id: u32) -> u32 {
    let before = leaf(id);
    YieldOnce(true).await;
    before + leaf(id + 1)
}

fn poll_once<F: Future + Unpin>(future: &mut F) -> Poll<F::Output> {
    Pin::new(future).poll(&mut Context::from_waker(Waker::noop()))
}

fn summary(path: &Path) -> Vec<String> {
    let script = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/support/trace_summary.py");
    let out = Command::new("python3")
        .arg(&script)
        .arg(path)
        .output()
        .expect("python3 runs");
    assert!(
        out.status.success(),
        "python3 could not read {}: {}",
        path.display(),
        String::from_utf8_lossy(&out.stderr)
    );
    String::from_utf8(out.stdout)
        .expect("utf-8")
        .lines()
        .map(str::to_owned)
        .collect()
}

fn scratch(name: &str) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("trace_file");
    std::fs::create_dir_all(&dir).unwrap();
    dir.join(name)
}

#[test]
fn spans_of_threads_and_tasks_on_a_timeline() {
    // A path that cannot be written is an error of `create`, not a panic later.
    let missing = scratch("no-such-dir").join("deeper").join("trace.json");
    assert!(TraceFile::create(&missing).is_err());

    let json = scratch("trace.json");
    let (trace, guard) = TraceFile::create(&json).unwrap();
    // The file exists at once and holds an empty trace.
    assert!(summary(&json).is_empty());
    collector::set_global_default(trace).unwrap();

    assert_eq!(outer(1), 2 + 4);
    // Two named threads, one after the other so that the expected lines keep their order.
    for name in ["worker-a", "worker-b"] {
        thread::Builder::new()
            .name(name.to_owned())
            .spawn(|| outer(10))
            .unwrap()
            .join()
            .unwrap();
    }
    // An async function polled first here, then on another thread.
    let mut task = Box::pin(fetch(5));
    assert!(poll_once(&mut task).is_pending());
    let (send, receive) = mpsc::channel();
    thread::Builder::new()
        .name("poller".to_owned())
        .spawn(move || send.send(poll_once(&mut task)).unwrap())
        .unwrap()
        .join()
        .unwrap();
    assert_eq!(receive.recv().unwrap(), Poll::Ready(10 + 12));
    // Strings that JSON must escape, and non-ASCII.
    quoted("say \"hi\"\n\t\u{1}</script> é 🦀");

    guard.flush().unwrap();
    let page = scratch("trace.html");
    guard.save_as(&page).unwrap();

    let want = [
        r#"main: outer {"n": 1}"#,
        r#"main: outer > middle {"m": 1}"#,
        r#"main: outer > middle > event in middle {"m": 1}"#,
        r#"main: outer > middle > leaf {"k": 1, "label": "leaf"}"#,
        r#"main: outer > middle {"m": 2}"#,
        r#"main: outer > middle > event in middle {"m": 2}"#,
        r#"main: outer > middle > leaf {"k": 2, "label": "leaf"}"#,
        r#"worker-a: outer {"n": 10}"#,
        r#"worker-a: outer > middle {"m": 10}"#,
        r#"worker-a: outer > middle > event in middle {"m": 10}"#,
        r#"worker-a: outer > middle > leaf {"k": 10, "label": "leaf"}"#,
        r#"worker-a: outer > middle {"m": 11}"#,
        r#"worker-a: outer > middle > event in middle {"m": 11}"#,
        r#"worker-a: outer > middle > leaf {"k": 11, "label": "leaf"}"#,
        r#"worker-b: outer {"n": 10}"#,
        r#"worker-b: outer > middle {"m": 10}"#,
        r#"worker-b: outer > middle > event in middle {"m": 10}"#,
        r#"worker-b: outer > middle > leaf {"k": 10, "label": "leaf"}"#,
        r#"worker-b: outer > middle {"m": 11}"#,
        r#"worker-b: outer > middle > event in middle {"m": 11}"#,
        r#"worker-b: outer > middle > leaf {"k": 11, "label": "leaf"}"#,
        // One stretch of the async span for each poll, on the thread that polled.
        r#"main: fetch {"id": 5}"#,
        r#"main: fetch > leaf {"k": 5, "label": "leaf"}"#,
        r#"poller: fetch {"id": 5}"#,
        r#"poller: fetch > leaf {"k": 6, "label": "leaf"}"#,
        "main: quoted {\"text\": \"say \\\"hi\\\"\\n\\t\\u0001</script> é 🦀\"}",
        r#"main: quoted > event event {"return": "28"}"#,
    ];
    // The test runs on a thread of the harness, named after the test.
    let here = thread::current().name().unwrap().to_owned();
    let want: Vec<String> = want
        .iter()
        .map(|line| match line.strip_prefix("main: ") {
            Some(rest) => format!("{here}: {rest}"),
            None => line.to_string(),
        })
        .collect();
    assert_eq!(summary(&json), want);
    // The page holds the same document.
    assert_eq!(summary(&page), want);
    let page_text = std::fs::read_to_string(&page).unwrap();
    assert_eq!(
        page_text.matches("</script>").count(),
        1,
        "only the page's own script ends"
    );
    assert!(
        !page_text.contains("http://") && !page_text.contains("https://"),
        "no network"
    );

    // What is recorded after a flush is written by the guard's drop.
    leaf(100);
    drop(guard);
    let after = summary(&json);
    assert_eq!(after.len(), want.len() + 1);
    assert_eq!(
        after.last().unwrap(),
        &format!(r#"{here}: leaf {{"k": 100, "label": "leaf"}}"#)
    );
}
