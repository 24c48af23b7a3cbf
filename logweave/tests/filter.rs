//! Filter directives: what they read as, what they let pass, and how the
//! `LOGWEAVE` variable is read and its mistakes reported.

use std::process::Command;

use logweave::filter::{Filter, Reason};
use logweave::{Level, LevelFilter};

/// The directives of `text` as `target=LEVEL` (the default as `=LEVEL`),
/// the most specific first, and the errors as the directives that caused them.
fn read(text: &str) -> (Vec<String>, Vec<(String, Reason)>) {
    let (filter, errors) = Filter::parse(text);
    let directives = filter
        .directives()
        .iter()
        .map(|d| format!("{}={:?}", d.target().unwrap_or(""), d.level()))
        .collect();
    let errors = errors
        .iter()
        .map(|e| (e.directive().to_owned(), e.reason().clone()))
        .collect();
    (directives, errors)
}

#[test]
fn directives_read() {
    // (text, directives, most specific first)
    let cases: &[(&str, &[&str])] = &[
        ("", &[]),
        (" , ,", &[]),
        ("info", &["=INFO"]),
        ("WARN", &["=WARN"]),
        ("Trace", &["=TRACE"]),
        ("off", &["=OFF"]),
        ("app", &["app=TRACE"]),
        ("app::db=trace,warn", &["app::db=TRACE", "=WARN"]),
        ("warn,app::db=trace", &["app::db=TRACE", "=WARN"]),
        (" app = debug , error ", &["app=DEBUG", "=ERROR"]),
        (
            "a=info,a::b::c=off,a::b=debug",
            &["a::b::c=OFF", "a::b=DEBUG", "a=INFO"],
        ),
        // The later of two directives for the same target wins.
        ("app=info,app=debug", &["app=DEBUG"]),
        ("info,error", &["=ERROR"]),
        ("info,", &["=INFO"]),
        // Targets as the attribute's `target = "..."` may write them.
        ("my-app.v2::x_y=warn", &["my-app.v2::x_y=WARN"]),
        ("módulo=info", &["módulo=INFO"]),
        // A level name alone is the default, even if a module has that name.
        ("debug=info", &["debug=INFO"]),
    ];
    for (text, directives) in cases {
        let (read, errors) = read(text);
        assert!(errors.is_empty(), "{text:?}: {errors:?}");
        assert_eq!(read, *directives, "{text:?}");
    }
}

#[test]
fn bad_directives_are_errors_and_left_out() {
    // (text, directives kept, (bad directive, reason))
    type Case = (
        &'static str,
        &'static [&'static str],
        Vec<(&'static str, Reason)>,
    );
    let unknown = |level: &str| Reason::UnknownLevel(level.to_owned());
    let cases: Vec<Case> = vec![
        ("app=loud", &[], vec![("app=loud", unknown("loud"))]),
        ("app=", &[], vec![("app=", unknown(""))]),
        ("app=3", &[], vec![("app=3", unknown("3"))]),
        ("=info", &[], vec![("=info", Reason::EmptyTarget)]),
        ("a=b=info", &[], vec![("a=b=info", Reason::TooManyEquals)]),
        ("app:db=info", &[], vec![("app:db=info", Reason::BadTarget)]),
        ("app::=info", &[], vec![("app::=info", Reason::BadTarget)]),
        ("::app", &[], vec![("::app", Reason::BadTarget)]),
        ("a b", &[], vec![("a b", Reason::BadTarget)]),
        (
            "app[span]=info",
            &[],
            vec![("app[span]=info", Reason::BadTarget)],
        ),
        (
            "warn, app=loud ,app::db=debug,=x",
            &["app::db=DEBUG", "=WARN"],
            vec![("app=loud", unknown("loud")), ("=x", Reason::EmptyTarget)],
        ),
    ];
    for (text, kept, bad) in cases {
        let (read, errors) = read(text);
        assert_eq!(read, kept, "{text:?}");
        let bad: Vec<(String, Reason)> = bad.into_iter().map(|(d, r)| (d.to_owned(), r)).collect();
        assert_eq!(errors, bad, "{text:?}");
    }
}

#[test]
fn errors_name_the_directive_and_the_reason() {
    let (_, errors) = Filter::parse("a=loud,=x,a=b=c,a:b");
    let messages: Vec<String> = errors.iter().map(ToString::to_string).collect();
    assert_eq!(
        messages,
        [
            "`a=loud`: unknown level `loud` (expected off, error, warn, info, debug or trace)",
            "`=x`: no target before `=`",
            "`a=b=c`: more than one `=`",
            "`a:b`: the target is not a module path such as `app` or `app::db`",
        ]
    );
}

#[test]
fn the_most_specific_directive_decides() {
    use Level as L;
    // (directives, target, most verbose level that passes)
    let cases: &[(&str, &str, LevelFilter)] = &[
        // No directive: everything.
        ("", "app", LevelFilter::TRACE),
        ("", "", LevelFilter::TRACE),
        ("info", "app::db", LevelFilter::INFO),
        ("off", "app", LevelFilter::OFF),
        // Directives for targets only: the rest is off.
        ("app=debug", "app", LevelFilter::DEBUG),
        ("app=debug", "other", LevelFilter::OFF),
        ("app=debug", "", LevelFilter::OFF),
        // Prefixes at `::` boundaries only.
        ("app::db=trace,warn", "app::db", LevelFilter::TRACE),
        ("app::db=trace,warn", "app::db::pool", LevelFilter::TRACE),
        ("app::db=trace,warn", "app::dbx", LevelFilter::WARN),
        ("app::db=trace,warn", "app", LevelFilter::WARN),
        ("app::db=trace,warn", "app::d", LevelFilter::WARN),
        ("app::db=trace,warn", "xapp::db", LevelFilter::WARN),
        ("app::db=trace,warn", "app:db", LevelFilter::WARN),
        // The longest match wins, whatever the order written.
        ("a::b=off,a=trace", "a::b::c", LevelFilter::OFF),
        ("a=trace,a::b=off", "a::b::c", LevelFilter::OFF),
        ("a=trace,a::b=off", "a::bc", LevelFilter::TRACE),
        ("a::b::c=info,a=warn,error", "a::b::c::d", LevelFilter::INFO),
        ("a::b::c=info,a=warn,error", "a::b", LevelFilter::WARN),
        ("a::b::c=info,a=warn,error", "b", LevelFilter::ERROR),
        // A bad directive is left out; the rest applies.
        ("a=loud,info", "a", LevelFilter::INFO),
    ];
    for &(text, target, expected) in cases {
        let (filter, _) = Filter::parse(text);
        assert_eq!(filter.level_for(target), expected, "{text:?} {target:?}");
        for level in [L::ERROR, L::WARN, L::INFO, L::DEBUG, L::TRACE] {
            assert_eq!(
                filter.enabled(target, level),
                level <= expected,
                "{text:?} {target:?} {level:?}"
            );
        }
    }
}

/// Set in the child processes of [`logweave_is_read_and_reported_once`].
const CHILD: &str = "LOGWEAVE_TEST_CHILD";

/// In a child process only: reads the variable four times, through the
/// printer and directly, and prints the decisions for a few targets, with
/// the printer's default and with a default of the program's own.
#[test]
fn env_child() {
    if std::env::var_os(CHILD).is_none() {
        return;
    }
    let _printer = logweave::console::ConsolePrinter::stderr();
    let _again = logweave::console::ConsolePrinter::stdout();
    let ours = Filter::from_env();
    let programs = Filter::from_env_or("debug");
    for (filter, default) in [(ours, "info"), (programs, "debug")] {
        for target in ["app", "app::db", "other"] {
            println!(
                "decision {default}: {target}={:?}",
                filter.level_for(target)
            );
        }
    }
}

/// Runs [`env_child`] with `LOGWEAVE` set to `value` (unset for `None`);
/// its standard output and error.
fn child(value: Option<&str>) -> (String, String) {
    let mut command = Command::new(std::env::current_exe().unwrap());
    command
        .args(["--exact", "env_child", "--nocapture", "--test-threads=1"])
        .env(CHILD, "1");
    match value {
        Some(value) => command.env("LOGWEAVE", value),
        None => command.env_remove("LOGWEAVE"),
    };
    let output = command.output().expect("run the test binary");
    let stdout = String::from_utf8_lossy(&output.stdout).into_owned();
    let stderr = String::from_utf8_lossy(&output.stderr).into_owned();
    assert!(output.status.success(), "{value:?}\n{stdout}\n{stderr}");
    (stdout, stderr)
}

/// The decisions printed by [`env_child`] for the default `default`; the
/// test harness may print its own text before the first on the same line.
fn decisions<'a>(stdout: &'a str, default: &str) -> Vec<&'a str> {
    let marker = format!("decision {default}: ");
    stdout
        .lines()
        .filter_map(|l| l.split_once(marker.as_str()).map(|(_, d)| d))
        .collect()
}

#[test]
fn logweave_is_read_and_reported_once() {
    // (LOGWEAVE, the decisions for app, app::db and other with the program's default `debug`,
    // the lines on stderr)
    let cases: &[(Option<&str>, [&str; 3], &[&str])] = &[
        (None, ["app=DEBUG", "app::db=DEBUG", "other=DEBUG"], &[]),
        (Some(""), ["app=DEBUG", "app::db=DEBUG", "other=DEBUG"], &[]),
        (Some("app::db=trace,warn"), ["app=WARN", "app::db=TRACE", "other=WARN"], &[]),
        (Some("app"), ["app=TRACE", "app::db=TRACE", "other=OFF"], &[]),
        (
            Some("app=loud,info"),
            ["app=INFO", "app::db=INFO", "other=INFO"],
            &["logweave: LOGWEAVE: ignoring the directive `app=loud`: unknown level `loud` (expected off, error, warn, info, debug or trace)"],
        ),
        // Nothing readable: the default applies, and both bad directives are reported.
        (
            Some("=x,a b"),
            ["app=DEBUG", "app::db=DEBUG", "other=DEBUG"],
            &[
                "logweave: LOGWEAVE: ignoring the directive `=x`: no target before `=`",
                "logweave: LOGWEAVE: ignoring the directive `a b`: the target is not a module path such as `app` or `app::db`",
            ],
        ),
    ];
    for &(value, expected, reported) in cases {
        let (stdout, stderr) = child(value);
        assert_eq!(decisions(&stdout, "debug"), expected, "{value:?}");
        // Without a default of the program's own, the printer's: `info`.
        let ours: Vec<String> = expected
            .iter()
            .map(|d| d.replace("=DEBUG", "=INFO"))
            .collect();
        assert_eq!(decisions(&stdout, "info"), ours, "{value:?}");
        let lines: Vec<&str> = stderr
            .lines()
            .filter(|l| l.starts_with("logweave:"))
            .collect();
        assert_eq!(lines, reported, "{value:?}\n{stderr}");
    }
}
