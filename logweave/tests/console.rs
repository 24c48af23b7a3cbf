//! The console printer: an indented span tree with levels, targets, fields,
//! events, records, follows-from links and durations, filtered by target and level, its
//! lines begun by the thread's name and the time when asked.

use std::cell::Cell;
use std::fmt;
use std::thread;
use std::time::{SystemTime, UNIX_EPOCH};

use logweave::collector;
use logweave::console::{ConsolePrinter, Targets};
use logweave::filter::Filter;
use logweave::{event, field, span, Level};

/// What `f` prints through a buffered printer set up by `setup`, without
/// durations, so that it is always the same.
fn printed(setup: impl FnOnce(ConsolePrinter) -> ConsolePrinter, f: impl FnOnce()) -> String {
    let (printer, out) = ConsolePrinter::buffer();
    collector::with_default(setup(printer.with_durations(false)), f);
    out.contents()
}

fn filtered(directives: &str) -> impl FnOnce(ConsolePrinter) -> ConsolePrinter {
    let (filter, errors) = Filter::parse(directives);
    assert!(errors.is_empty(), "{errors:?}");
    move |printer| printer.with_filter(filter)
}

fn tour() {
    let cause = span!(Level::INFO, "cause");
    drop(cause.clone());
    let handle = span!(
        Level::INFO,
        "handle",
        id = 7,
        path = "/",
        status = field::Empty
    );
    handle.follows_from(&cause);
    handle.in_scope(|| {
        let load = span!(target: "app::store", Level::DEBUG, "load", key = %"a");
        load.in_scope(|| event!(target: "app::store", Level::WARN, took_ms = 12, "slow disk"));
        drop(load);
        handle.record("status", "ok");
        event!(Level::INFO, return = ?200);
    });
}

#[test]
fn prints_an_indented_tree() {
    // The test binary's own module path (`console`) is the default target
    // here, and is not shown; `app::store` is.
    assert_eq!(
        printed(|p| p, tour),
        "\
INFO  cause
INFO  handle{id=7 path=\"/\"}
  follows from cause
  DEBUG app::store: load{key=a}
    WARN  app::store: slow disk took_ms=12
  load{key=a} done
  recorded status=\"ok\"
  INFO  return=200
handle{id=7 path=\"/\"} done
cause done
"
    );
}

#[test]
fn strings_recorded_as_values_are_quoted_and_escaped() {
    let text = String::from("x");
    let out = printed(
        |p| p,
        || {
            let span = span!(
                Level::INFO,
                "s",
                spaced = " 42 ",
                empty = "",
                escaped = "say \"hi\"\n\tand \\ go",
                owned = text,
                borrowed = &&text,
                digits = "42",
                number = 42,
                flag = true,
                debug = ?"a",
                display = %"a b",
                later = field::Empty,
            );
            span.record("later", String::new());
            span.in_scope(|| event!(Level::INFO, q = "a b", n = 1.5, "m \"unquoted\""));
        },
    );
    assert_eq!(
        out,
        "\
INFO  s{spaced=\" 42 \" empty=\"\" escaped=\"say \\\"hi\\\"\\n\\tand \\\\ go\" owned=\"x\" borrowed=\"x\" \
digits=\"42\" number=42 flag=true debug=\"a\" display=a b}
  recorded later=\"\"
  INFO  m \"unquoted\" q=\"a b\" n=1.5
s{spaced=\" 42 \" empty=\"\" escaped=\"say \\\"hi\\\"\\n\\tand \\\\ go\" owned=\"x\" borrowed=\"x\" \
digits=\"42\" number=42 flag=true debug=\"a\" display=a b} done
"
    );
}

#[test]
fn targets_shown_by_the_option() {
    // (option, target, shown, what runs). The program's module is the test binary's:
    // `console`. Targets are constants of the callsite, so each case writes its own.
    macro_rules! case {
        ($targets:expr, $target:literal, $shown:expr) => {
            ($targets, $target, $shown, (|| {
                span!(target: $target, Level::WARN, "s").in_scope(|| {
                    event!(target: $target, Level::ERROR, "e");
                });
            }) as fn())
        };
    }
    let cases = [
        case!(Targets::Foreign, "app::db", true),
        case!(Targets::Foreign, "console", false),
        case!(Targets::Foreign, "console::inner", true),
        case!(Targets::Foreign, "consoles", true),
        case!(Targets::Foreign, "", false),
        case!(Targets::All, "console", true),
        case!(Targets::All, "app", true),
        case!(Targets::Hidden, "app::db", false),
    ];
    for (targets, target, shown, run) in cases {
        let out = printed(|p| p.with_targets(targets), run);
        let expected = if shown {
            format!("WARN  {target}: s\n  ERROR {target}: e\ns done\n")
        } else {
            "WARN  s\n  ERROR e\ns done\n".to_owned()
        };
        assert_eq!(out, expected, "{targets:?} {target:?}");
    }
}

#[test]
fn closing_lines_carry_durations() {
    let (printer, out) = ConsolePrinter::buffer();
    collector::with_default(printer, || {
        let span = span!(Level::INFO, "timed");
        span.in_scope(|| std::thread::sleep(std::time::Duration::from_millis(2)));
    });
    let contents = out.contents();
    let last = contents.lines().last().unwrap();
    let (total, busy) = last
        .strip_prefix("timed done in ")
        .and_then(|rest| rest.strip_suffix(')'))
        .and_then(|rest| rest.split_once(" (busy "))
        .unwrap_or_else(|| panic!("unexpected closing line {last:?}"));
    assert!(total.ends_with("ms") && busy.ends_with("ms"), "{last}");
    let millis = |s: &str| s.trim_end_matches("ms").parse::<f64>().unwrap();
    assert!(
        millis(busy) >= 2.0 && millis(total) >= millis(busy),
        "{last}"
    );
}

#[test]
fn colour_marks_levels_targets_names_and_fields() {
    let out = printed(
        |p| p.with_colour(true),
        || {
            let span = span!(target: "app", Level::INFO, "s", a = 1);
            span.in_scope(|| event!(Level::ERROR, "bad"));
        },
    );
    assert_eq!(
        out,
        "\x1b[32mINFO \x1b[0m \x1b[2mapp:\x1b[0m \x1b[1ms\x1b[0m{\x1b[3ma\x1b[0m=1}\n  \x1b[31mERROR\x1b[0m bad\n\x1b[2ms{a=1} done\x1b[0m\n"
    );
}

/// Counts how often it is formatted.
struct Counted<'a>(&'a Cell<u32>);

impl fmt::Debug for Counted<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.set(self.0.get() + 1);
        f.write_str("counted")
    }
}

#[test]
fn the_filter_decides_what_is_created() {
    let formatted = Cell::new(0);
    let out = printed(filtered("app::db=debug,app::db::noisy=off,warn"), || {
        let request = span!(target: "app::web", Level::INFO, "request", c = ?Counted(&formatted));
        assert!(request.is_disabled());
        assert!(request.id().is_none());
        let _in_request = request.enter();
        let query = span!(target: "app::db::pool", Level::DEBUG, "query", c = ?Counted(&formatted));
        assert!(!query.is_disabled());
        query.in_scope(|| {
            // Nested in a disabled span, an enabled one hangs below the
            // nearest enabled one: here `query`.
            span!(target: "app::db", Level::TRACE, "row").in_scope(|| {
                event!(target: "app::db", Level::DEBUG, c = ?Counted(&formatted), "row read");
            });
            event!(target: "app::db::noisy", Level::ERROR, "never");
            event!(target: "app::dbx", Level::INFO, "never");
            event!(target: "app::dbx", Level::WARN, "slow");
            span!(target: "app::db", Level::DEBUG, "inner").in_scope(|| {
                event!(target: "app::db", Level::DEBUG, "in inner");
            });
        });
        drop(query);
        request.record("c", "never");
        event!(target: "other", Level::ERROR, "failed");
    });
    assert_eq!(
        out,
        "\
DEBUG app::db::pool: query{c=counted}
  DEBUG app::db: row read c=counted
  WARN  app::dbx: slow
  DEBUG app::db: inner
    DEBUG app::db: in inner
  inner done
query{c=counted} done
ERROR other: failed
"
    );
    // Only the fields of what was printed were formatted.
    assert_eq!(formatted.get(), 2);
}

#[test]
fn off_prints_nothing_and_everything_prints_all() {
    let all_levels = || {
        // Levels are constants of the callsite: one callsite per level.
        macro_rules! at {
            ($($level:ident),*) => {
                $(span!(target: "t", Level::$level, "s")
                    .in_scope(|| event!(target: "t", Level::$level, "e"));)*
            };
        }
        at!(ERROR, WARN, INFO, DEBUG, TRACE);
    };
    assert_eq!(printed(filtered("off"), all_levels), "");
    assert_eq!(printed(filtered("t=off,error"), all_levels), "");
    let everything = printed(|p| p.with_filter(Filter::everything()), all_levels);
    assert_eq!(everything, printed(|p| p, all_levels));
    assert_eq!(everything.lines().count(), 15);
    assert_eq!(
        printed(filtered("t=warn"), all_levels),
        "ERROR t: s\n  ERROR t: e\ns done\nWARN  t: s\n  WARN  t: e\ns done\n"
    );
}

#[test]
fn closing_lines_and_links_name_the_span_with_its_fields() {
    let out = printed(
        |p| p,
        || {
            let first = span!(Level::INFO, "job", n = 1, empty = field::Empty);
            let second = span!(Level::INFO, "job", n = 2);
            second.follows_from(&first);
            // A field recorded later is not part of the name: the closing line repeats the
            // opening one.
            first.record("empty", 5);
            drop(first);
            drop(second);
        },
    );
    assert_eq!(
        out,
        "INFO  job{n=1}\nINFO  job{n=2}\n  follows from job{n=1}\n  recorded empty=5\njob{n=1} done\njob{n=2} done\n"
    );
}

/// What `f` prints to a buffered printer with thread names, without durations.
fn with_thread_names(f: impl FnOnce()) -> String {
    printed(|p| p.with_thread_names(true), f)
}

fn nested() {
    let span = span!(Level::INFO, "s", a = 1);
    span.in_scope(|| event!(Level::WARN, "e"));
}

#[test]
fn thread_names_begin_each_line() {
    // The test harness names the thread of each test after the test.
    let this = thread::current().name().unwrap().to_owned();
    assert_eq!(this, "thread_names_begin_each_line");
    let tree = |thread: &str| {
        format!("{thread} INFO  s{{a=1}}\n{thread}   WARN  e\n{thread} s{{a=1}} done\n")
    };
    assert_eq!(with_thread_names(nested), tree(&this));

    let named = thread::Builder::new()
        .name("worker 1".into())
        .spawn(|| with_thread_names(nested))
        .unwrap();
    assert_eq!(named.join().unwrap(), tree("worker 1"));

    // A thread without a name: its id.
    let unnamed = thread::spawn(|| (with_thread_names(nested), thread::current().id()));
    let (out, id) = unnamed.join().unwrap();
    assert_eq!(out, tree(&format!("{id:?}")));
    assert!(out.starts_with("ThreadId("), "{out}");
}

/// The instant that an RFC 3339 time in UTC with microseconds (`2024-02-29T13:05:09.000042Z`)
/// writes, in microseconds since 1970; `None` when it is not written so.
fn read_rfc3339(text: &str) -> Option<i64> {
    let digits = |range: std::ops::Range<usize>| -> Option<i64> {
        let part = text.get(range)?;
        part.bytes()
            .all(|b| b.is_ascii_digit())
            .then(|| part.parse().ok())?
    };
    let shape = text.len() == 27
        && text.bytes().enumerate().all(|(i, b)| match i {
            4 | 7 => b == b'-',
            10 => b == b'T',
            13 | 16 => b == b':',
            19 => b == b'.',
            26 => b == b'Z',
            _ => b.is_ascii_digit(),
        });
    if !shape {
        return None;
    }
    let (year, month, day) = (digits(0..4)?, digits(5..7)?, digits(8..10)?);
    let (hour, minute, second, micros) = (
        digits(11..13)?,
        digits(14..16)?,
        digits(17..19)?,
        digits(20..26)?,
    );
    // Days since 1970 of the date: the years counted from March, so that a leap day ends one.
    let (y, m) = if month <= 2 {
        (year - 1, month + 9)
    } else {
        (year, month - 3)
    };
    let era = y.div_euclid(400);
    let year_of_era = y - era * 400;
    let day_of_year = (153 * m + 2) / 5 + day - 1;
    let day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    let days = era * 146_097 + day_of_era - 719_468;
    Some(((days * 24 + hour) * 60 + minute) * 60_000_000 + second * 1_000_000 + micros)
}

fn micros_since_1970(time: SystemTime) -> i64 {
    time.duration_since(UNIX_EPOCH).unwrap().as_micros() as i64
}

#[test]
fn timestamps_begin_each_line_before_the_thread_name() {
    assert_eq!(read_rfc3339("1970-01-01T00:00:00.000000Z"), Some(0));
    assert_eq!(
        read_rfc3339("2024-02-29T13:05:09.000042Z"),
        Some(1_709_211_909_000_042)
    );
    assert_eq!(read_rfc3339("2024-02-29 13:05:09.000042Z"), None);

    let this = thread::current().name().unwrap().to_owned();
    let before = micros_since_1970(SystemTime::now());
    let out = printed(|p| p.with_timestamps(true).with_thread_names(true), nested);
    let after = micros_since_1970(SystemTime::now());
    let mut rest = String::new();
    let mut last = before;
    for line in out.lines() {
        let (stamp, tail) = line.split_once(' ').unwrap();
        let at = read_rfc3339(stamp).unwrap_or_else(|| panic!("no timestamp: {line:?}"));
        // The time of printing, truncated to the microsecond; the lines in order.
        assert!(last <= at && at <= after, "{before} {at} {after}: {line}");
        last = at;
        rest.push_str(tail);
        rest.push('\n');
    }
    assert_eq!(
        rest,
        format!("{this} INFO  s{{a=1}}\n{this}   WARN  e\n{this} s{{a=1}} done\n")
    );

    // Without the thread's name, the time alone; with colour, both dimmed.
    let out = printed(|p| p.with_timestamps(true), nested);
    let rest: Vec<&str> = out
        .lines()
        .map(|l| match l.split_once(' ') {
            Some((stamp, rest)) if read_rfc3339(stamp).is_some() => rest,
            _ => panic!("no timestamp: {l:?}"),
        })
        .collect();
    assert_eq!(rest, ["INFO  s{a=1}", "  WARN  e", "s{a=1} done"]);
    let out = printed(
        |p| {
            p.with_timestamps(true)
                .with_thread_names(true)
                .with_colour(true)
        },
        nested,
    );
    let first = out.lines().next().unwrap();
    let stamp = first
        .strip_prefix("\x1b[2m")
        .and_then(|l| l.get(..27))
        .unwrap();
    assert!(read_rfc3339(stamp).is_some(), "{first:?}");
    assert!(
        first[4 + 27..].starts_with(&format!("\x1b[0m \x1b[2m{this}\x1b[0m \x1b[32mINFO ")),
        "{first:?}"
    );
}
