//! Which spans and events a collector wants, by target and level, written
//! as directives: the syntax of the `LOGWEAVE` environment variable.
//!
//! A filter is a comma-separated list of directives:
//!
//! | Directive | Means |
//! | --- | --- |
//! | `info` | every target at `INFO` and more severe levels (`WARN`, `ERROR`) |
//! | `app::db=trace` | targets `app::db` and `app::db::...` at every level |
//! | `app::db` | the same: a target alone lets every level pass |
//! | `hyper=off` | nothing from `hyper` and `hyper::...` |
//! | `off` | nothing by default |
//!
//! A word that is no level is a target, as in the other loggers of Rust
//! programs: `LOGWEAVE=inof` lets everything from a module `inof` pass and
//! nothing else.
//!
//! Levels are `off`, `error`, `warn`, `info`, `debug` and `trace`, in any
//! letter case. A target matches a span or event whose target is the same
//! or continues it after a `::` (`app::db` matches `app::db::pool`, not
//! `app::dbx`). For each span or event the most specific directive decides,
//! the one with the longest matching target, else the default; when no
//! directive matches, nothing passes. Of two directives for the same target
//! the later wins.
//!
//! A directive that cannot be read is an error value ([`DirectiveError`])
//! and is left out; the others still apply. A list with no directive at
//! all (empty, or only bad directives) lets everything pass, as having no
//! filter does.
//!
//! [`Filter::from_env`], the filter of the console printer's
//! [`stdout`](crate::console::ConsolePrinter::stdout) and
//! [`stderr`](crate::console::ConsolePrinter::stderr), reads the `LOGWEAVE`
//! environment variable; when it is unset, empty or without a directive that
//! can be read, it is `info`: `INFO`, `WARN` and `ERROR` pass, `DEBUG` and
//! `TRACE` do not. [`Filter::from_env_or`] gives another default.
//!
//! ```
//! use logweave::filter::Filter;
//! use logweave::Level;
//!
//! let (filter, errors) = Filter::parse("app::db=trace,warn");
//! assert!(errors.is_empty());
//! assert!(filter.enabled("app::db::pool", Level::TRACE));
//! assert!(!filter.enabled("app::web", Level::INFO));
//! assert!(filter.enabled("app::web", Level::WARN));
//!
//! let (filter, errors) = Filter::parse("info,app=loud");
//! assert_eq!(errors[0].to_string(), "`app=loud`: unknown level `loud` (expected off, error, warn, info, debug or trace)");
//! assert!(filter.enabled("app", Level::INFO));
//! ```

use std::fmt;
use std::io::Write;
use std::sync::Mutex;

use crate::{Level, LevelFilter};

/// The environment variable that [`Filter::from_env`] reads.
pub const ENV: &str = "LOGWEAVE";

/// The directives of [`Filter::from_env`] when [`ENV`] gives none: `INFO`
/// and more severe levels, for every target.
const DEFAULT: &str = "info";

/// A set of directives; see the [module documentation](self).
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Filter {
    /// By decreasing length of target, the default (an empty target) last;
    /// targets are unique. Empty: everything passes.
    directives: Vec<Directive>,
}

/// One directive: a target prefix (empty for the default) and its level.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Directive {
    target: String,
    level: LevelFilter,
}

impl Directive {
    /// The target prefix; `None` for the default directive.
    pub fn target(&self) -> Option<&str> {
        (!self.target.is_empty()).then_some(self.target.as_str())
    }

    /// The most verbose level that passes for the target.
    pub fn level(&self) -> LevelFilter {
        self.level
    }

    /// Whether the directive speaks for `target`: the same, or a module
    /// below it (`a::b` for `a::b::c`, not for `a::bc`).
    fn matches(&self, target: &str) -> bool {
        self.target.is_empty()
            || target
                .strip_prefix(self.target.as_str())
                .map_or(false, |rest| rest.is_empty() || rest.starts_with("::"))
    }
}

/// A directive that could not be read, with the reason.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct DirectiveError {
    directive: String,
    reason: Reason,
}

/// Why a directive could not be read.
#[derive(Clone, Debug, PartialEq, Eq)]
#[non_exhaustive]
pub enum Reason {
    /// The text after `=` is no level.
    UnknownLevel(String),
    /// The text before `=` is empty.
    EmptyTarget,
    /// The target is not a module path (`a::b`): an empty segment, a single
    /// `:`, a space or another character that no module path has.
    BadTarget,
    /// More than one `=`.
    TooManyEquals,
}

impl DirectiveError {
    /// The directive as written (without surrounding spaces).
    pub fn directive(&self) -> &str {
        &self.directive
    }

    /// Why it could not be read.
    pub fn reason(&self) -> &Reason {
        &self.reason
    }
}

impl fmt::Display for DirectiveError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "`{}`: ", self.directive)?;
        match &self.reason {
            Reason::UnknownLevel(level) => write!(
                f,
                "unknown level `{level}` (expected off, error, warn, info, debug or trace)"
            ),
            Reason::EmptyTarget => f.write_str("no target before `=`"),
            Reason::BadTarget => {
                f.write_str("the target is not a module path such as `app` or `app::db`")
            }
            Reason::TooManyEquals => f.write_str("more than one `=`"),
        }
    }
}

impl std::error::Error for DirectiveError {}

/// A level name as a filter: `off`, `error`, ..., `trace`, in any letter case.
fn level(text: &str) -> Option<LevelFilter> {
    const NAMES: [(&str, LevelFilter); 6] = [
        ("off", LevelFilter::OFF),
        ("error", LevelFilter::ERROR),
        ("warn", LevelFilter::WARN),
        ("info", LevelFilter::INFO),
        ("debug", LevelFilter::DEBUG),
        ("trace", LevelFilter::TRACE),
    ];
    NAMES
        .iter()
        .find(|(name, _)| name.eq_ignore_ascii_case(text))
        .map(|&(_, filter)| filter)
}

/// Whether `text` is a module path: segments joined by `::`, each made of
/// letters, digits, `_`, `-` and `.`.
fn is_target(text: &str) -> bool {
    text.split("::").all(|segment| {
        !segment.is_empty()
            && segment
                .chars()
                .all(|c| c.is_alphanumeric() || matches!(c, '_' | '-' | '.'))
    })
}

/// Reads one directive, already trimmed and not empty.
fn directive(text: &str) -> Result<Directive, Reason> {
    let (target, level_text) = match text.split_once('=') {
        Some((_, rest)) if rest.contains('=') => return Err(Reason::TooManyEquals),
        Some((target, level)) => (target.trim(), Some(level.trim())),
        None => match level(text) {
            Some(level) => {
                return Ok(Directive {
                    target: String::new(),
                    level,
                })
            }
            None => (text, None),
        },
    };
    if target.is_empty() {
        return Err(Reason::EmptyTarget);
    }
    if !is_target(target) {
        return Err(Reason::BadTarget);
    }
    let level = match level_text {
        None => LevelFilter::TRACE,
        Some(text) => level(text).ok_or_else(|| Reason::UnknownLevel(text.to_owned()))?,
    };
    Ok(Directive {
        target: target.to_owned(),
        level,
    })
}

impl Filter {
    /// The filter that lets everything pass: the filter of a printer made
    /// with [`ConsolePrinter::new`](crate::console::ConsolePrinter::new) or
    /// [`buffer`](crate::console::ConsolePrinter::buffer).
    pub fn everything() -> Filter {
        Filter {
            directives: Vec::new(),
        }
    }

    /// Reads a list of directives. Directives that cannot be read are
    /// returned as errors and left out of the filter.
    pub fn parse(text: &str) -> (Filter, Vec<DirectiveError>) {
        let mut directives: Vec<Directive> = Vec::new();
        let mut errors = Vec::new();
        for written in text.split(',').map(str::trim).filter(|d| !d.is_empty()) {
            match directive(written) {
                Ok(read) => {
                    // The later directive for a target replaces the earlier one.
                    directives.retain(|d| d.target != read.target);
                    directives.push(read);
                }
                Err(reason) => errors.push(DirectiveError {
                    directive: written.to_owned(),
                    reason,
                }),
            }
        }
        // Of two matching targets the longer is the more specific; no two
        // directives have the same target, so the order of equal lengths
        // does not matter.
        directives.sort_by_key(|d| std::cmp::Reverse(d.target.len()));
        (Filter { directives }, errors)
    }

    /// The filter of the `LOGWEAVE` environment variable; when it is unset
    /// or holds no directive that can be read, `info`: `INFO`, `WARN` and
    /// `ERROR` pass. Bad directives are reported on standard
    /// error, once per process for each value of the variable, and left out.
    pub fn from_env() -> Filter {
        Filter::from_env_or(DEFAULT)
    }

    /// The filter of the `LOGWEAVE` environment variable, or of `default`
    /// when the variable is unset or holds no directive that can be read.
    /// Bad directives, of either, are reported on standard error once per
    /// process for each text, and left out.
    pub fn from_env_or(default: &str) -> Filter {
        // Bytes that are not UTF-8 become U+FFFD, so a directive holding them is reported.
        let text = std::env::var_os(ENV).map(|v| v.to_string_lossy().into_owned());
        if let Some(text) = text {
            let filter = Filter::read_reporting(ENV, &text);
            if !filter.directives.is_empty() {
                return filter;
            }
        }
        Filter::read_reporting("the default filter", default)
    }

    /// [`Filter::parse`], reporting the errors on standard error the first
    /// time the process sees `text`.
    fn read_reporting(source: &str, text: &str) -> Filter {
        let (filter, errors) = Filter::parse(text);
        if !errors.is_empty() && first_report(text) {
            let mut report = String::new();
            for error in &errors {
                report.push_str(&format!(
                    "logweave: {source}: ignoring the directive {error}\n"
                ));
            }
            // One write, so that the lines of a report stay together.
            let _ = std::io::stderr().write_all(report.as_bytes());
        }
        filter
    }

    /// The most verbose level that passes for `target`.
    pub fn level_for(&self, target: &str) -> LevelFilter {
        if self.directives.is_empty() {
            return LevelFilter::TRACE;
        }
        self.directives
            .iter()
            .find(|d| d.matches(target))
            .map_or(LevelFilter::OFF, |d| d.level)
    }

    /// Whether a span or event of `target` and `level` passes.
    pub fn enabled(&self, target: &str, level: Level) -> bool {
        self.level_for(target).allows(level)
    }

    /// The directives, the most specific first, the default last.
    pub fn directives(&self) -> &[Directive] {
        &self.directives
    }
}

impl Default for Filter {
    /// [`Filter::everything`].
    fn default() -> Filter {
        Filter::everything()
    }
}

/// Whether `text` has not been reported yet in this process; remembers it.
fn first_report(text: &str) -> bool {
    static REPORTED: Mutex<Vec<String>> = Mutex::new(Vec::new());
    let mut reported = REPORTED.lock().unwrap_or_else(|p| p.into_inner());
    if reported.iter().any(|r| r == text) {
        return false;
    }
    reported.push(text.to_owned());
    true
}
