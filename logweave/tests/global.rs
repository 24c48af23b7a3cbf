//! The global collector: set once for the process, in force on every thread that has no
//! collector of its own. One test, since the setting cannot be undone.

use logweave::collector::{self, SetGlobalDefaultError};
use logweave::testing::TestCollector;
use logweave::{level_enabled, span, Level};

fn names(collector: &TestCollector) -> Vec<String> {
    collector
        .log()
        .spans()
        .iter()
        .map(|s| s.name.clone())
        .collect()
}

#[test]
fn the_global_collector_serves_threads_without_their_own() {
    // Before: nobody wants anything.
    assert!(span!(Level::INFO, "before").is_disabled());
    assert!(!level_enabled!(Level::ERROR));

    let global = TestCollector::new();
    collector::set_global_default(global.clone()).unwrap();
    assert_eq!(
        collector::set_global_default(TestCollector::new()),
        Err(SetGlobalDefaultError)
    );

    std::thread::spawn(|| drop(span!(Level::INFO, "other thread")))
        .join()
        .unwrap();
    drop(span!(Level::INFO, "this thread"));

    // A collector of the thread's own comes first, and the global one is back after it.
    let local = TestCollector::new();
    collector::with_default(local.clone(), || drop(span!(Level::INFO, "local")));
    drop(span!(Level::INFO, "after local"));
    // The global collector counts as installed, the thread's own gone or not.
    assert!(level_enabled!(Level::TRACE));

    // A thread collector that wants nothing hides the global one.
    collector::with_default(TestCollector::with_max_level(Level::ERROR), || {
        assert!(span!(Level::INFO, "refused").is_disabled())
    });

    assert_eq!(
        names(&global),
        ["other thread", "this thread", "after local"]
    );
    assert_eq!(names(&local), ["local"]);
}
