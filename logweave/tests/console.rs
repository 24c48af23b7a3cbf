//! The console printer: an indented span tree with levels, targets, fields,
//! events, records, follows-from links and durations, filtered by target and level.

use std::cell::Cell;
use std::fmt;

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
  load done
  recorded status=\"ok\"
  INFO  return=200
handle done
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
s done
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
        "\x1b[32mINFO \x1b[0m \x1b[2mapp:\x1b[0m \x1b[1ms\x1b[0m{\x1b[3ma\x1b[0m=1}\n  \x1b[31mERROR\x1b[0m bad\n\x1b[2ms done\x1b[0m\n"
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
query done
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
