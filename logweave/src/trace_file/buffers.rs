//! Per-thread buffers: each thread appends what it records to a buffer of
//! its own, which only that thread and the flush ever lock, so recording
//! takes no lock that another recording thread holds.

use std::cell::{Cell, RefCell};
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, Mutex, MutexGuard};
use std::thread;

use crate::field::Field;
use crate::span::Id;
use crate::Metadata;

/// One thing that happened, as recorded on the thread where it happened.
/// Times are nanoseconds since the trace began.
pub(crate) enum Record {
    NewSpan {
        id: Id,
        metadata: Metadata,
        parent: Option<Id>,
        fields: Vec<Field>,
    },
    Recorded {
        id: Id,
        field: Field,
    },
    Enter {
        id: Id,
        at: u64,
    },
    Exit {
        id: Id,
        at: u64,
    },
    Event {
        metadata: Metadata,
        parent: Option<Id>,
        fields: Vec<Field>,
        message: Option<String>,
        at: u64,
    },
}

/// A thread's records for one trace.
pub(crate) struct ThreadBuffer {
    /// A small number for the thread, the same in every trace of the process.
    pub(crate) tid: u64,
    /// The thread's name, if it has one.
    pub(crate) name: Option<String>,
    records: Mutex<Vec<Record>>,
}

impl ThreadBuffer {
    /// Takes the records made so far, leaving the buffer empty.
    pub(crate) fn take(&self) -> Vec<Record> {
        std::mem::take(&mut *lock(&self.records))
    }
}

/// The buffers of every thread that recorded into one trace.
pub(crate) struct Buffers {
    /// Tells this trace's buffers apart from other traces' in a thread's list.
    serial: u64,
    threads: Mutex<Vec<Arc<ThreadBuffer>>>,
}

thread_local! {
    /// The buffers of the current thread, one per trace it recorded into.
    static MINE: RefCell<Vec<(u64, Arc<ThreadBuffer>)>> = const { RefCell::new(Vec::new()) };
    static TID: Cell<u64> = const { Cell::new(0) };
}

impl Buffers {
    pub(crate) fn new() -> Buffers {
        static SERIAL: AtomicU64 = AtomicU64::new(0);
        Buffers {
            serial: SERIAL.fetch_add(1, Ordering::Relaxed),
            threads: Mutex::new(Vec::new()),
        }
    }

    /// Appends `record` to the current thread's buffer, registering the
    /// buffer the first time the thread records into this trace. Dropped
    /// while the thread is being torn down (its thread-locals are gone).
    pub(crate) fn push(&self, record: Record) {
        let _ = MINE.try_with(|mine| {
            let mut mine = match mine.try_borrow_mut() {
                Ok(mine) => mine,
                Err(_) => return,
            };
            let at = match mine.iter().position(|(serial, _)| *serial == self.serial) {
                Some(at) => at,
                None => {
                    let buffer = Arc::new(ThreadBuffer {
                        tid: current_tid(),
                        name: thread::current().name().map(str::to_owned),
                        records: Mutex::new(Vec::new()),
                    });
                    lock(&self.threads).push(Arc::clone(&buffer));
                    mine.push((self.serial, buffer));
                    mine.len() - 1
                }
            };
            // Uncontended but for a flush on another thread.
            lock(&mine[at].1.records).push(record);
        });
    }

    /// Every thread's buffer, in the order the threads first recorded.
    pub(crate) fn threads(&self) -> Vec<Arc<ThreadBuffer>> {
        lock(&self.threads).clone()
    }
}

impl Drop for Buffers {
    /// Forgets this trace in the current thread's list (other threads'
    /// entries go with their threads; they hold only their own buffer).
    fn drop(&mut self) {
        let serial = self.serial;
        let _ = MINE.try_with(|mine| {
            if let Ok(mut mine) = mine.try_borrow_mut() {
                mine.retain(|(s, _)| *s != serial);
            }
        });
    }
}

/// The current thread's number: 1 for the first thread that records, then 2, 3, ...
fn current_tid() -> u64 {
    static NEXT: AtomicU64 = AtomicU64::new(1);
    TID.with(|tid| {
        if tid.get() == 0 {
            tid.set(NEXT.fetch_add(1, Ordering::Relaxed));
        }
        tid.get()
    })
}

/// Locks, going on after a panic elsewhere: the records stay usable.
pub(crate) fn lock<T>(mutex: &Mutex<T>) -> MutexGuard<'_, T> {
    mutex
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner())
}
