//! `logweave` is this project's own small diagnostics framework.
//!
//! The `logweave_attributes` crate's `#[instrument]` attribute expands to code
//! that calls a diagnostics framework by absolute paths (`::logweave::span!`,
//! `::logweave::event!`, `::logweave::Instrument::instrument`, ...); the
//! user's program supplies that framework. This crate is a complete, if
//! small, implementation of exactly that interface, so that the project's
//! tests, examples and tour can compile, run and observe what the attribute
//! generates. It has no dependencies.
//!
//! # What it offers
//!
//! - [`span!`] and [`event!`], with the field syntax of the generated code
//!   (`a = a`, `b = ?b`, `e = %e`, `?a`, `%a`, dotted and computed names,
//!   [`field::debug`], [`field::Empty`]). A plain value must implement
//!   [`field::Value`], which only primitive types do, so a value that should
//!   have been recorded with `Debug` fails to compile.
//! - [`Level`] with the constants `TRACE`, `DEBUG`, `INFO`, `WARN` and
//!   `ERROR`, ordered by verbosity; [`level_enabled!`] tests whether a
//!   collector is installed and the level passes the global maximum level of
//!   [`level_filters`]; [`if_log_enabled!`]
//!   chooses a branch by the [`log_bridge`] switch, which is off by default.
//! - [`Span`]: [`enter`](Span::enter), [`follows_from`](Span::follows_from),
//!   [`is_disabled`](Span::is_disabled), [`record`](Span::record),
//!   [`Span::current`] and [`Span::none`].
//! - [`Instrument`]: a future that enters its span on every poll.
//! - Collectors ([`collector`]): the thread-local test collector of
//!   [`testing`], with a query API for short assertions, and the
//!   [`ConsolePrinter`](console::ConsolePrinter), which prints an indented
//!   span tree with levels, fields, events and durations, filtered by the
//!   directives of the `LOGWEAVE` environment variable ([`filter`]).
//! - [`TraceFile`](trace_file::TraceFile), which writes the spans as a trace
//!   file for the common trace viewers, or as a timeline page of its own.
//!
//! # Example
//!
//! ```
//! use logweave::{event, span, Level};
//!
//! fn add(a: u8, b: u8) -> u8 {
//!     let span = span!(target: module_path!(), Level::INFO, "add", a = a, b = b,);
//!     let _guard = span.enter();
//!     let sum = a + b;
//!     event!(Level::INFO, return = ?sum);
//!     sum
//! }
//!
//! let log = logweave::testing::capture(|| {
//!     add(1, 2);
//! });
//! assert_eq!(log.tree(), "add{a=1 b=2}\n  INFO return=?3\n");
//! ```
//!
//! # Without a collector
//!
//! When no collector is in force on a thread, or the collector is not
//! interested, or the level is above the global maximum level, spans are
//! disabled and events are dropped; field values are then not evaluated,
//! and nothing is allocated: the [`Metadata`] that a collector is asked about
//! is a constant built when the program is compiled, one per invocation.
//!
//! While no collector is installed on any thread, or the level is off, an
//! instrumented call adds little more than two loads and two compares, in
//! unoptimised builds too: [`level_enabled!`] and [`if_log_enabled!`] (the log
//! bridge's switch), which the generated code tests first, and the first test
//! of [`span!`] and [`event!`], each read one word with no function call in
//! between, and the span and its guard are only made when a test passes.
//!
//! # In crates without the standard library
//!
//! The macros name nothing from `std` or `core` in the crate that invokes
//! them (everything goes through this crate), so they work in a
//! `#![no_std]` crate as well, and in one where `std` names another crate.

pub mod collector;
pub mod console;
pub mod field;
pub mod filter;
mod formatting;
mod id;
mod instrument;
mod interest;
mod level;
pub mod log_bridge;
mod macros;
mod metadata;
mod set_once;
pub mod span;
mod terminal;
pub mod testing;
pub mod trace_file;

#[doc(hidden)]
#[path = "private.rs"]
pub mod __private;

pub use instrument::{Instrument, Instrumented};
pub use level::{Level, LevelFilter};
pub use metadata::{Kind, Metadata};
pub use span::{Id, Span};

/// The maximum levels that decide which spans and events are enabled.
///
/// A level is enabled when it passes both [`STATIC_MAX_LEVEL`](level_filters::STATIC_MAX_LEVEL), fixed when the
/// crate is built (this crate lets every level pass), and the global maximum
/// level set with [`set_max_level`](level_filters::set_max_level) (every level until lowered).
pub mod level_filters {
    pub use crate::level::{max_level, set_max_level, LevelFilter};

    /// The most verbose level compiled in: every level.
    pub const STATIC_MAX_LEVEL: LevelFilter = LevelFilter::TRACE;
}
