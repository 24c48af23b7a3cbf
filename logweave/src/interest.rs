//! The first test of every span and event: could anyone want one of this level?
//!
//! One word holds the number of collectors installed (on all threads together, the global one
//! included), the global maximum level that the program set, and, in its lowest byte, the
//! rank that the two give together: the maximum level while a collector is installed, else 0
//! (nothing passes). Every change goes through one compare-and-swap of the whole word, so the
//! three never disagree, and the test is one load of the word and one compare.
//!
//! The test runs on every call of an instrumented function, in unoptimised builds too, where
//! every function call stays a call unless it is `#[inline(always)]` and an atomic's `load`
//! is two calls deep. So the test and the load are `#[inline(always)]`, and on x86-64 the load
//! is the instruction itself (a `mov`, which is what a relaxed atomic load of an aligned word
//! compiles to there): no call is left between the caller and its branch.

use std::sync::atomic::{AtomicUsize, Ordering};

/// The rank that passes (lowest byte), the program's maximum level (second byte) and the
/// collectors installed (the rest). Starts with no collector and every level allowed.
static STATE: AtomicUsize = AtomicUsize::new(pack(0, TRACE_RANK));

/// The rank of TRACE, the most verbose level.
pub(crate) const TRACE_RANK: u8 = 5;
const COLLECTOR: usize = 1 << 16;

const fn pack(collectors: usize, max_rank: u8) -> usize {
    let passing = if collectors > 0 { max_rank } else { 0 };
    (collectors * COLLECTOR) | ((max_rank as usize) << 8) | passing as usize
}

/// Whether a span or event of this rank (1 for ERROR to 5 for TRACE) could be wanted: a
/// collector is installed somewhere and the rank passes the maximum levels.
#[inline(always)]
pub(crate) fn passes(rank: u8) -> bool {
    rank <= load(&STATE) as u8
}

/// A relaxed atomic load of `word`, with no call in between in any build.
#[cfg(all(target_arch = "x86_64", not(miri)))]
#[inline(always)]
pub(crate) fn load(word: &AtomicUsize) -> usize {
    let value: usize;
    // SAFETY: reads an aligned word through a reference; an aligned 8-byte `mov` is atomic on
    // x86-64, and it is what `AtomicUsize::load(Relaxed)` compiles to there.
    unsafe {
        std::arch::asm!(
            "mov {value}, qword ptr [{word}]",
            value = out(reg) value,
            word = in(reg) word as *const AtomicUsize,
            options(nostack, preserves_flags, readonly),
        );
    }
    value
}

/// A relaxed atomic load of `word`.
#[cfg(not(all(target_arch = "x86_64", not(miri))))]
#[inline(always)]
pub(crate) fn load(word: &AtomicUsize) -> usize {
    word.load(Ordering::Relaxed)
}

/// Changes the word through one compare-and-swap: `change` gets the collectors and the
/// maximum rank and gives them back changed.
fn update(change: impl Fn(usize, u8) -> (usize, u8)) {
    let _ = STATE.fetch_update(Ordering::Release, Ordering::Relaxed, |word| {
        let (collectors, max_rank) = change(word / COLLECTOR, (word >> 8) as u8);
        Some(pack(collectors, max_rank))
    });
}

/// A collector was installed.
pub(crate) fn add_collector() {
    update(|collectors, max_rank| {
        let more = collectors
            .checked_add(1)
            .filter(|&n| n <= usize::MAX / COLLECTOR)
            .expect("too many collectors installed at once");
        (more, max_rank)
    });
}

/// A collector that [`add_collector`] counted was removed.
pub(crate) fn remove_collector() {
    update(|collectors, max_rank| (collectors.saturating_sub(1), max_rank));
}

/// Sets the program's maximum level, as a rank (0 for nothing, up to 5 for TRACE).
pub(crate) fn set_max_rank(rank: u8) {
    update(|collectors, _| (collectors, rank));
}

/// The program's maximum level, as a rank.
pub(crate) fn max_rank() -> u8 {
    (STATE.load(Ordering::Relaxed) >> 8) as u8
}
