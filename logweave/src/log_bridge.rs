//! The switch behind [`if_log_enabled!`](crate::if_log_enabled).
//!
//! A program that also forwards its diagnostics to a plain line logger turns
//! the bridge on with the most verbose level that logger wants. This crate has
//! no logger of its own: the bridge is only the switch. While it is off (the
//! default), `if_log_enabled!` always takes its `else` branch; while it is on,
//! it takes its first branch for levels that pass the bridge's level.

use std::sync::atomic::{AtomicUsize, Ordering};

use crate::{interest, Level, LevelFilter};

/// 0 is off; otherwise the rank of the bridge's level (1 for ERROR to 5 for TRACE), as a word
/// for `interest::load`.
static BRIDGE: AtomicUsize = AtomicUsize::new(0);

/// Turns the bridge on for `level` and every less verbose level.
pub fn enable(level: LevelFilter) {
    let encoded = match level.into_level() {
        None => 0,
        Some(Level::ERROR) => 1,
        Some(Level::WARN) => 2,
        Some(Level::INFO) => 3,
        Some(Level::DEBUG) => 4,
        Some(_) => 5,
    };
    BRIDGE.store(encoded, Ordering::Relaxed);
}

/// Turns the bridge off.
pub fn disable() {
    BRIDGE.store(0, Ordering::Relaxed);
}

/// The bridge's level; [`LevelFilter::OFF`] while it is off.
#[inline]
pub fn level() -> LevelFilter {
    match BRIDGE.load(Ordering::Relaxed) {
        1 => LevelFilter::ERROR,
        2 => LevelFilter::WARN,
        3 => LevelFilter::INFO,
        4 => LevelFilter::DEBUG,
        5 => LevelFilter::TRACE,
        _ => LevelFilter::OFF,
    }
}

/// Whether the bridge is on and wants `level`. What
/// [`if_log_enabled!`](crate::if_log_enabled) expands to: one load and one compare, with no
/// call left in an unoptimised build.
#[inline(always)]
pub fn enabled(level: Level) -> bool {
    level.rank() as usize <= interest::load(&BRIDGE)
}
