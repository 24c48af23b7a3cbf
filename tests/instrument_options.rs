//! The attribute's options that shape the span itself: `name`, `target`, `level`, `parent`
//! and `follows_from`, and the argument list's commas.

use logweave::span::Parent;
use logweave::testing::capture;
use logweave::{Id, Level, Span};
use logweave_attributes::instrument;

const SPAN_NAME: &str = "from_a_constant";
const TARGET: &str = "app::from_a_constant";
const CONST_LEVEL: Level = Level::TRACE;

#[instrument]
fn default_name() {}

#[instrument(name = "literal_name")]
fn named_by_literal() {}

#[instrument("bare_literal")]
fn named_by_bare_literal() {}

#[instrument(name = SPAN_NAME)]
fn named_by_constant() {}

#[instrument(name = r"raw name")]
fn named_by_raw_literal() {}

#[test]
fn name_as_literal_bare_literal_raw_literal_and_constant() {
    let log = capture(|| {
        default_name();
        named_by_literal();
        named_by_bare_literal();
        named_by_constant();
        named_by_raw_literal();
    });
    let names: Vec<&str> = log.spans().iter().map(|s| s.name.as_str()).collect();
    assert_eq!(
        names,
        [
            "default_name",
            "literal_name",
            "bare_literal",
            "from_a_constant",
            "raw name"
        ]
    );
}

mod nested {
    use logweave_attributes::instrument;

    #[instrument]
    pub fn default_target() {}
}

#[instrument(target = "app::db")]
fn targeted() {}

#[instrument(target = TARGET)]
fn targeted_by_constant() {}

#[instrument(target = "app::events", err, ret)]
fn targeted_events(fail: bool) -> Result<u8, String> {
    if fail {
        Err(String::from("no"))
    } else {
        Ok(1)
    }
}

#[test]
fn target_defaults_to_the_module_path_and_applies_to_the_events_too() {
    let log = capture(|| {
        nested::default_target();
        targeted();
        targeted_by_constant();
        let _ = targeted_events(false);
        let _ = targeted_events(true);
    });
    assert_eq!(
        log.span("default_target").target,
        "instrument_options::nested"
    );
    assert_eq!(log.span("targeted").target, "app::db");
    assert_eq!(
        log.span("targeted_by_constant").target,
        "app::from_a_constant"
    );
    assert_eq!(log.events().len(), 2);
    assert!(log.events().iter().all(|e| e.target == "app::events"));
}

#[instrument(level = "debug")]
fn level_by_name() {}

#[instrument(level = "WaRn")]
fn level_name_ignores_case() {}

#[instrument(level = 1)]
fn level_one() {}

#[instrument(level = 2)]
fn level_two() {}

#[instrument(level = 3)]
fn level_three() {}

#[instrument(level = 4u8)]
fn level_four_with_suffix() {}

#[instrument(level = 5)]
fn level_five() {}

#[instrument(level = Level::WARN)]
fn level_by_path() {}

#[instrument(level = CONST_LEVEL)]
fn level_by_constant() {}

#[test]
fn level_by_name_number_path_and_constant() {
    let log = capture(|| {
        default_name();
        level_by_name();
        level_name_ignores_case();
        level_one();
        level_two();
        level_three();
        level_four_with_suffix();
        level_five();
        level_by_path();
        level_by_constant();
    });
    let levels: Vec<(&str, Level)> = log
        .spans()
        .iter()
        .map(|s| (s.name.as_str(), s.level))
        .collect();
    assert_eq!(
        levels,
        [
            ("default_name", Level::INFO),
            ("level_by_name", Level::DEBUG),
            ("level_name_ignores_case", Level::WARN),
            ("level_one", Level::TRACE),
            ("level_two", Level::DEBUG),
            ("level_three", Level::INFO),
            ("level_four_with_suffix", Level::WARN),
            ("level_five", Level::ERROR),
            ("level_by_path", Level::WARN),
            ("level_by_constant", Level::TRACE),
        ]
    );
}

#[instrument(level = "debug")]
fn filtered_out(n: u8) -> u8 {
    logweave::event!(Level::WARN, "inside");
    n * 2
}

#[test]
fn a_span_below_the_collectors_level_is_not_created_but_the_body_runs() {
    let collector = logweave::testing::TestCollector::with_max_level(Level::INFO);
    let value = logweave::collector::with_default(collector.clone(), || {
        default_name();
        filtered_out(2)
    });
    assert_eq!(value, 4);
    // The INFO span is there; the DEBUG one is not, and the event in its body has no parent.
    assert_eq!(collector.log().tree(), "default_name\nWARN inside\n");
}

#[instrument(parent = None)]
fn root_span() {}

#[instrument(parent = &outer_span, skip(outer_span))]
fn child_of_span(outer_span: Span) {}

#[instrument(parent = parent_id, skip(parent_id))]
fn child_of_id(parent_id: Option<Id>) {}

#[test]
fn parent_none_makes_a_root_and_an_explicit_parent_wins_over_the_current_span() {
    let log = capture(|| {
        let chosen = logweave::span!(Level::INFO, "chosen");
        let current = logweave::span!(Level::INFO, "current");
        let _entered = current.enter();
        root_span();
        child_of_span(chosen.clone());
        child_of_id(chosen.id());
        default_name();
    });
    assert_eq!(
        log.tree(),
        "chosen\n  child_of_span\n  child_of_id\ncurrent\n  default_name\nroot_span\n"
    );
    assert_eq!(log.span("root_span").parent, Parent::Explicit(None));
    assert!(log.span("child_of_span").parent.is_explicit());
    assert!(!log.span("default_name").parent.is_explicit());
}

#[instrument(follows_from = [first, second], skip(first, second))]
fn follows_array(first: Option<Id>, second: Option<Id>) {}

#[instrument(follows_from = causes, skip(causes))]
fn follows_slice(causes: &[Span]) {}

#[instrument(follows_from = causes.iter().rev(), skip(causes))]
fn follows_iterator(causes: Vec<Span>) {}

#[instrument(follows_from = cause.iter(), skip(cause))]
fn follows_option(cause: Option<Id>) {}

#[test]
fn follows_from_takes_anything_that_yields_causes() {
    let log = capture(|| {
        let a = logweave::span!(Level::INFO, "a");
        let b = logweave::span!(Level::INFO, "b");
        follows_array(a.id(), b.id());
        follows_slice(&[b.clone(), a.clone()]);
        follows_iterator(vec![a.clone(), b.clone()]);
        follows_option(Some(b.id().unwrap()));
        follows_option(None);
    });
    assert_eq!(log.causes(log.span("follows_array")), ["a", "b"]);
    assert_eq!(log.causes(log.span("follows_slice")), ["b", "a"]);
    assert_eq!(log.causes(log.span("follows_iterator")), ["b", "a"]);
    let options = log.spans_named("follows_option");
    assert_eq!(log.causes(options[0]), ["b"]);
    assert!(options[1].follows_from.is_empty());
    // The causes are added after the span is created and before it is entered.
    let timeline = log.timeline();
    let at = timeline
        .iter()
        .position(|line| line == "new follows_array")
        .unwrap();
    assert_eq!(
        timeline[at..at + 4],
        [
            "new follows_array",
            "follows follows_array <- a",
            "follows follows_array <- b",
            "enter follows_array"
        ]
    );
}

#[instrument(
    name = "everything",
    target = "app::all",
    level = "warn",
    parent = None,
    follows_from = [cause],
    skip(cause),
    fields(extra = 1),
)]
fn all_options(cause: Option<Id>, n: u8) {}

#[instrument(, , name = "commas" ,, skip_all ,)]
fn extra_commas(_n: u8) {}

#[instrument(skip_all name = "no_commas" level = "debug")]
fn no_commas(_n: u8) {}

#[test]
fn options_combine_in_any_order_with_any_commas() {
    let log = capture(|| {
        let cause = logweave::span!(Level::INFO, "cause");
        let _entered = cause.enter();
        all_options(cause.id(), 3);
        extra_commas(1);
        no_commas(2);
    });
    assert_eq!(
        log.tree(),
        "cause\n  commas\n  no_commas\neverything{n=3 extra=1} <- cause\n"
    );
    let span = log.span("everything");
    assert_eq!(
        (span.target.as_str(), span.level, span.parent),
        ("app::all", Level::WARN, Parent::Explicit(None))
    );
    assert_eq!(log.span("no_commas").level, Level::DEBUG);
}
