//! The mark of a thread that is formatting a recorded value.
//!
//! Recording a value through `Debug` or `Display` runs the program's own code, and that code
//! may call instrumented functions: a `Debug` of `self` that calls an instrumented method of
//! the same type would otherwise create that method's span, whose `self` is formatted again,
//! until the stack is gone. While a thread formats a value (a field's or an event message's),
//! no span or event is created on it: the code being formatted runs as if uninstrumented, and
//! the value is what its formatting gives. The console printer marks its writes the same way,
//! since its writer may be instrumented too.
//!
//! Only spans and events that a collector wants look at the mark, after the level and the
//! collector have said yes; without a collector it is never read.

use std::cell::Cell;

thread_local! {
    /// Whether the thread is inside [`run`]. No destructor, so it can be read and set
    /// at any moment of a thread's life.
    static FORMATTING: Cell<bool> = const { Cell::new(false) };
}

/// Runs `format` with the thread marked as formatting a value; the mark is taken off when
/// `format` returns or unwinds, and nested calls keep the outer one's mark.
pub(crate) fn run<R>(format: impl FnOnce() -> R) -> R {
    struct Restore(bool);
    impl Drop for Restore {
        fn drop(&mut self) {
            let _ = FORMATTING.try_with(|mark| mark.set(self.0));
        }
    }
    let _restore = Restore(
        FORMATTING
            .try_with(|mark| mark.replace(true))
            .unwrap_or(false),
    );
    format()
}

/// Whether the thread is formatting a value: spans and events created now are left out.
#[inline]
pub(crate) fn in_progress() -> bool {
    FORMATTING.try_with(Cell::get).unwrap_or(false)
}
