//! The console printer: an indented span tree with fields, events,
//! records, follows-from links and durations.

use logweave::collector;
use logweave::console::ConsolePrinter;
use logweave::{event, field, span, Level};

fn tour() {
    let cause = span!(Level::INFO, "cause");
    drop(cause.clone());
    let handle = span!(Level::INFO, "handle", id = 7, path = ?"/", status = field::Empty);
    handle.follows_from(&cause);
    handle.in_scope(|| {
        let load = span!(Level::DEBUG, "load", key = %"a");
        load.in_scope(|| event!(Level::WARN, took_ms = 12, "slow disk"));
        drop(load);
        handle.record("status", 200);
        event!(Level::INFO, return = ?200);
    });
}

#[test]
fn prints_an_indented_tree() {
    let (printer, out) = ConsolePrinter::buffer();
    collector::with_default(printer.with_durations(false), tour);
    assert_eq!(
        out.contents(),
        "\
cause
handle{id=7 path=\"/\"}
  follows from cause
  load{key=a}
    WARN  slow disk took_ms=12
  load done
  recorded status=200
  INFO  return=200
handle done
cause done
"
    );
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
fn colour_marks_names_levels_and_fields() {
    let (printer, out) = ConsolePrinter::buffer();
    collector::with_default(printer.with_colour(true).with_durations(false), || {
        let span = span!(Level::INFO, "s", a = 1);
        span.in_scope(|| event!(Level::ERROR, "bad"));
    });
    assert_eq!(
        out.contents(),
        "\x1b[1ms\x1b[0m{\x1b[3ma\x1b[0m=1}\n  \x1b[31mERROR\x1b[0m bad\n\x1b[2ms done\x1b[0m\n"
    );
}
