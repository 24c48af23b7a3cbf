//! A value set at most once and then shared by every thread for the rest of the program: the
//! global collector's cell.

use std::marker::PhantomData;
use std::ptr;
use std::sync::atomic::{AtomicPtr, Ordering};

/// Empty until [`set`](SetOnce::set) succeeds; the value then lives, and is never dropped, until
/// the program ends.
pub(crate) struct SetOnce<T> {
    value: AtomicPtr<T>,
    /// Shared between threads only when `T` may be (the cell hands out `&T` to every thread and
    /// takes its value from any).
    _owns: PhantomData<T>,
}

impl<T> SetOnce<T> {
    pub(crate) const fn new() -> SetOnce<T> {
        SetOnce {
            value: AtomicPtr::new(ptr::null_mut()),
            _owns: PhantomData,
        }
    }

    /// The value, once it has been set.
    pub(crate) fn get(&'static self) -> Option<&'static T> {
        let value = self.value.load(Ordering::Acquire);
        // SAFETY: a non-null pointer came from `Box::into_raw` in `set`, was published with
        // release ordering (seen here with acquire), and is never freed nor written again.
        unsafe { value.as_ref() }
    }

    /// Sets the value if none was set before; otherwise gives `value` back.
    pub(crate) fn set(&'static self, value: T) -> Result<(), T> {
        let boxed = Box::into_raw(Box::new(value));
        match self.value.compare_exchange(
            ptr::null_mut(),
            boxed,
            Ordering::AcqRel,
            Ordering::Acquire,
        ) {
            Ok(_) => Ok(()),
            // SAFETY: `boxed` was not published, so this is its only owner.
            Err(_) => Err(*unsafe { Box::from_raw(boxed) }),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::SetOnce;

    #[test]
    fn the_first_value_set_stays() {
        static CELL: SetOnce<String> = SetOnce::new();
        assert_eq!(CELL.get(), None);
        assert_eq!(CELL.set("first".to_string()), Ok(()));
        assert_eq!(CELL.set("second".to_string()), Err("second".to_string()));
        assert_eq!(CELL.get().map(String::as_str), Some("first"));
    }

    #[test]
    fn threads_racing_to_set_agree_on_one_winner() {
        static CELL: SetOnce<usize> = SetOnce::new();
        let winners: Vec<bool> = (0..8)
            .map(|i| std::thread::spawn(move || CELL.set(i).is_ok()))
            .collect::<Vec<_>>()
            .into_iter()
            .map(|t| t.join().unwrap())
            .collect();
        assert_eq!(winners.iter().filter(|&&won| won).count(), 1);
        let winner = winners.iter().position(|&won| won).unwrap();
        assert_eq!(CELL.get(), Some(&winner));
    }
}
