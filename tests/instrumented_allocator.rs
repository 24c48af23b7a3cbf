//! `#[instrument]` on the global allocator's own methods: the spans of `alloc` and `dealloc`
//! must not allocate while nobody wants them, or every allocation would recurse into itself
//! until the stack overflows. The whole test binary, harness included, allocates through them.

use std::alloc::{GlobalAlloc, Layout, System};
use std::sync::atomic::{AtomicUsize, Ordering};

use logweave::testing::TestCollector;
use logweave::{collector, Level};
use logweave_attributes::instrument;

#[derive(Debug)]
struct Traced;

static ALLOCATIONS: AtomicUsize = AtomicUsize::new(0);

// SAFETY: every call is forwarded to the system allocator unchanged.
unsafe impl GlobalAlloc for Traced {
    #[instrument(level = "trace", fields(size = layout.size()), skip(layout))]
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        ALLOCATIONS.fetch_add(1, Ordering::Relaxed);
        unsafe { System.alloc(layout) }
    }

    #[instrument(level = "trace", skip_all)]
    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        unsafe { System.dealloc(ptr, layout) }
    }
}

#[global_allocator]
static GLOBAL: Traced = Traced;

#[instrument(ret)]
fn numbers(n: usize) -> Vec<String> {
    (0..n).map(|i| i.to_string()).collect()
}

#[test]
fn allocating_without_a_collector() {
    let before = ALLOCATIONS.load(Ordering::Relaxed);
    let words = numbers(50);
    assert_eq!(words.concat().len(), 90);
    assert!(ALLOCATIONS.load(Ordering::Relaxed) - before >= 51);
}

#[test]
fn allocating_under_a_collector_that_leaves_out_the_allocator() {
    // Installing the collector, entering spans and recording them all allocate, while the
    // collector's and the span's lists are being changed; the allocator's spans are asked
    // for then, and must be refused without touching them.
    type Case = (&'static str, fn() -> TestCollector);
    let cases: &[Case] = &[
        ("by level", || TestCollector::with_max_level(Level::DEBUG)),
        ("by name", || {
            TestCollector::with_filter(|m| !matches!(m.name(), "alloc" | "dealloc"))
        }),
    ];
    for (what, make) in cases {
        let collector = make();
        let guard = collector::set_default(collector.clone());
        let words = numbers(3);
        drop(guard);
        assert_eq!(words, ["0", "1", "2"], "{what}");
        assert_eq!(
            collector.log().tree(),
            "numbers{n=3}\n  INFO return=?[\"0\", \"1\", \"2\"]\n",
            "{what}"
        );
    }
}
