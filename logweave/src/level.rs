//! Verbosity levels and the global level filter.
//!
//! Levels are ordered by verbosity: `ERROR < WARN < INFO < DEBUG < TRACE`.
//! A [`LevelFilter`] is the most verbose level that is still wanted, or
//! [`LevelFilter::OFF`]; a level passes a filter when `level <= filter`.

use std::cmp::Ordering;
use std::fmt;

use crate::interest;
use crate::level_filters::STATIC_MAX_LEVEL;

/// How important a span or an event is.
///
/// The five levels are constants; they compare by verbosity, so
/// `Level::ERROR < Level::TRACE`.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Level(Rank);

/// The rank behind a [`Level`]; the declaration order is the verbosity order.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
enum Rank {
    Error = 1,
    Warn = 2,
    Info = 3,
    Debug = 4,
    Trace = 5,
}

impl Level {
    /// A very detailed account of a program's steps.
    pub const TRACE: Level = Level(Rank::Trace);
    /// Information useful when debugging.
    pub const DEBUG: Level = Level(Rank::Debug);
    /// The ordinary course of a program.
    pub const INFO: Level = Level(Rank::Info);
    /// Something that deserves attention.
    pub const WARN: Level = Level(Rank::Warn);
    /// A failure.
    pub const ERROR: Level = Level(Rank::Error);

    /// The level's name in upper case: `"TRACE"`, `"DEBUG"`, `"INFO"`, `"WARN"` or `"ERROR"`.
    pub const fn as_str(self) -> &'static str {
        match self.0 {
            Rank::Trace => "TRACE",
            Rank::Debug => "DEBUG",
            Rank::Info => "INFO",
            Rank::Warn => "WARN",
            Rank::Error => "ERROR",
        }
    }

    /// 1 for ERROR up to 5 for TRACE.
    #[inline(always)]
    pub(crate) const fn rank(self) -> u8 {
        self.0 as u8
    }
}

impl fmt::Debug for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.as_str())
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(self.as_str())
    }
}

/// The most verbose level that is wanted, or nothing at all ([`LevelFilter::OFF`]).
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct LevelFilter(u8);

impl LevelFilter {
    /// Nothing passes.
    pub const OFF: LevelFilter = LevelFilter(0);
    /// Only `ERROR` passes.
    pub const ERROR: LevelFilter = LevelFilter::from_level(Level::ERROR);
    /// `WARN` and `ERROR` pass.
    pub const WARN: LevelFilter = LevelFilter::from_level(Level::WARN);
    /// `INFO` and less verbose levels pass.
    pub const INFO: LevelFilter = LevelFilter::from_level(Level::INFO);
    /// Everything but `TRACE` passes.
    pub const DEBUG: LevelFilter = LevelFilter::from_level(Level::DEBUG);
    /// Everything passes.
    pub const TRACE: LevelFilter = LevelFilter::from_level(Level::TRACE);

    /// The filter that lets `level` and every less verbose level pass.
    pub const fn from_level(level: Level) -> LevelFilter {
        LevelFilter(level.rank())
    }

    /// The most verbose level that passes, or `None` for [`LevelFilter::OFF`].
    pub const fn into_level(self) -> Option<Level> {
        match self.0 {
            1 => Some(Level::ERROR),
            2 => Some(Level::WARN),
            3 => Some(Level::INFO),
            4 => Some(Level::DEBUG),
            5 => Some(Level::TRACE),
            _ => None,
        }
    }

    /// Whether `level` passes this filter.
    #[inline]
    pub const fn allows(self, level: Level) -> bool {
        level.rank() <= self.0
    }

    /// The global maximum level now in force (see [`set_max_level`]).
    #[inline]
    pub fn current() -> LevelFilter {
        LevelFilter(interest::max_rank())
    }
}

impl From<Level> for LevelFilter {
    fn from(level: Level) -> LevelFilter {
        LevelFilter::from_level(level)
    }
}

impl fmt::Debug for LevelFilter {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.into_level() {
            Some(level) => f.write_str(level.as_str()),
            None => f.write_str("OFF"),
        }
    }
}

impl fmt::Display for LevelFilter {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(match self.into_level() {
            Some(level) => level.as_str(),
            None => "OFF",
        })
    }
}

impl PartialEq<LevelFilter> for Level {
    fn eq(&self, other: &LevelFilter) -> bool {
        self.rank() == other.0
    }
}

impl PartialOrd<LevelFilter> for Level {
    fn partial_cmp(&self, other: &LevelFilter) -> Option<Ordering> {
        Some(self.rank().cmp(&other.0))
    }
}

impl PartialEq<Level> for LevelFilter {
    fn eq(&self, other: &Level) -> bool {
        self.0 == other.rank()
    }
}

impl PartialOrd<Level> for LevelFilter {
    fn partial_cmp(&self, other: &Level) -> Option<Ordering> {
        Some(self.0.cmp(&other.rank()))
    }
}

/// Sets the global maximum level for the whole process; every level passes until a program
/// lowers it.
///
/// Spans and events more verbose than `filter` are disabled, and
/// [`level_enabled!`](crate::level_enabled) answers `false` for their level.
pub fn set_max_level(filter: LevelFilter) {
    interest::set_max_rank(filter.0);
}

/// The global maximum level now in force.
#[inline]
pub fn max_level() -> LevelFilter {
    LevelFilter::current()
}

/// Whether spans and events of `level` can be enabled at all: some collector is installed (on
/// any thread) and `level` passes both the compile-time and the global maximum level. What
/// [`level_enabled!`](crate::level_enabled) expands to: one load and one compare, with no
/// call left in an unoptimised build.
#[inline(always)]
pub fn enabled(level: Level) -> bool {
    interest::passes(level.rank())
}

// `enabled` compares with the global maximum level alone, which is never more verbose than the
// compile-time maximum while that is TRACE.
const _: () = assert!(STATIC_MAX_LEVEL.0 == interest::TRACE_RANK);
