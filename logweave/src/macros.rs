//! The macros that create spans and events and test levels.

/// Creates a [`Span`](crate::Span).
///
/// ```text
/// span!(target: TARGET, parent: PARENT, LEVEL, NAME, FIELDS)
/// ```
///
/// `target:` (default `module_path!()`) and `parent:` (default: the current
/// span) are optional and come in this order. `LEVEL`, `NAME` and `TARGET`
/// are constant expressions, evaluated when the program is compiled into the
/// invocation's [`Metadata`](crate::Metadata): a [`Level`](crate::Level) and
/// two `&'static str`s, such as literals, `module_path!()` or constants.
/// `PARENT` is anything that
/// implements [`AsId`](crate::span::AsId): a span, a span id, `Option<Id>`,
/// a reference to one, or `None` for a root span.
///
/// The fields, separated by commas with an optional trailing comma, take
/// these forms, where a name is one or more identifiers joined by dots
/// (keywords and raw identifiers allowed: `a.b.c`, `type`, `self.x`,
/// `r#fn`) or an expression in braces that gives the name (`{ NAME }`):
///
/// | Form | Recorded |
/// |---|---|
/// | `name = value` | through [`Value`](crate::field::Value) |
/// | `name = ?value` | through `Debug` |
/// | `name = %value` | through `Display` |
/// | `name = field::debug(&value)` | through `Debug` |
/// | `name = field::Empty` | declared, recorded later with [`Span::record`](crate::Span::record) |
/// | `?a`, `%a`, `a` (dotted names too) | the variable or field access `a`, through `Debug`, `Display` or `Value` |
///
/// Values are borrowed, never moved, and only evaluated when the span is
/// enabled; so is `PARENT`.
///
/// A span has no message, and a computed name needs a value:
///
/// ```compile_fail
/// logweave::span!(logweave::Level::INFO, "s", "a message");
/// ```
///
/// ```compile_fail
/// const NAME: &str = "n";
/// logweave::span!(logweave::Level::INFO, "s", ?{ NAME });
/// ```
///
/// Name, target and level are constants, not values computed at run time:
///
/// ```compile_fail
/// let name = format!("n{}", 1);
/// logweave::span!(logweave::Level::INFO, &name);
/// ```
///
/// ```compile_fail
/// let level = logweave::Level::INFO;
/// logweave::span!(level, "s");
/// ```
///
/// ```
/// use logweave::{field, span, Level};
///
/// let user = "ada";
/// let attempts = vec![1, 2];
/// let span = span!(
///     target: "app::login",
///     Level::INFO,
///     "login",
///     user,
///     attempts = ?attempts,
///     r#type = "password",
///     outcome = field::Empty,
/// );
/// let _entered = span.enter();
/// span.record("outcome", "ok");
/// ```
#[macro_export]
macro_rules! span {
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_span!(
            ($target)
            ($crate::__private::Option::Some($crate::__private::parent(&$parent)))
            ($level)
            ($name)
            $($($fields)*)?
        )
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_span!(
            ($target)
            ($crate::__private::Option::None)
            ($level)
            ($name)
            $($($fields)*)?
        )
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_span!(
            ($crate::__private::module_path!())
            ($crate::__private::Option::Some($crate::__private::parent(&$parent)))
            ($level)
            ($name)
            $($($fields)*)?
        )
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_span!(
            ($crate::__private::module_path!())
            ($crate::__private::Option::None)
            ($level)
            ($name)
            $($($fields)*)?
        )
    };
}

/// Records an event under the current span (or under the span given with `parent:`).
///
/// ```text
/// event!(target: TARGET, parent: PARENT, LEVEL, FIELDS, "format", args...)
/// ```
///
/// `target:` and `parent:` are optional, and `TARGET` and `LEVEL` constant, as
/// for [`span!`](crate::span!); the fields take the same forms, keyword names
/// included (`return = ?x`, `error = %e`). An optional format string with its
/// arguments, as for `format!`, comes last and becomes the event's message.
///
/// ```
/// use logweave::{event, Level};
///
/// let e = std::fmt::Error;
/// event!(Level::ERROR, error = %e);
/// event!(target: "app", Level::INFO, attempt = 2, "retrying in {}s", 5);
/// ```
#[macro_export]
macro_rules! event {
    (target: $target:expr, parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_event!(
            ($target)
            ($crate::__private::Option::Some($crate::__private::parent(&$parent)))
            ($level)
            $($($fields)*)?
        )
    };
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_event!(
            ($target)
            ($crate::__private::Option::None)
            ($level)
            $($($fields)*)?
        )
    };
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_event!(
            ($crate::__private::module_path!())
            ($crate::__private::Option::Some($crate::__private::parent(&$parent)))
            ($level)
            $($($fields)*)?
        )
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::__lw_event!(
            ($crate::__private::module_path!())
            ($crate::__private::Option::None)
            ($level)
            $($($fields)*)?
        )
    };
}

/// Whether spans and events of a level can be enabled at all: a collector is
/// installed (on any thread) and the level passes the global maximum level (see
/// [`level_filters::set_max_level`](crate::level_filters::set_max_level)).
///
/// This is the first test of every instrumented call, so it is one load and one
/// compare, with no function call even in an unoptimised build. When it says
/// yes, the collector still decides about each span and event.
///
/// ```
/// use logweave::{collector, level_enabled, testing::TestCollector, Level};
///
/// assert!(!level_enabled!(Level::ERROR)); // nobody listens
/// let _guard = collector::set_default(TestCollector::new());
/// assert!(level_enabled!(Level::ERROR));
/// ```
#[macro_export]
macro_rules! level_enabled {
    ($level:expr $(,)?) => {
        $crate::__private::level_enabled($level)
    };
}

/// Chooses a branch by whether the log bridge wants a level.
///
/// `if_log_enabled!(LEVEL, { A } else { B })` is `A` when the
/// [`log_bridge`](crate::log_bridge) is switched on for `LEVEL`, else `B`; the
/// bridge is off unless the program turns it on, so normally this is `B`.
/// `if_log_enabled!(LEVEL, { A })` runs `A` or nothing. The test is one load
/// and one compare, as for [`level_enabled!`](crate::level_enabled).
///
/// ```
/// use logweave::{if_log_enabled, Level};
///
/// assert!(!if_log_enabled!(Level::INFO, { true } else { false }));
/// ```
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, { $($then:tt)* } else { $($otherwise:tt)* }) => {
        if $crate::log_bridge::enabled($level) {
            $($then)*
        } else {
            $($otherwise)*
        }
    };
    ($level:expr, { $($then:tt)* }) => {
        if $crate::log_bridge::enabled($level) {
            $($then)*
        }
    };
}

/// A call site's metadata: a reference to a struct expression of constants, which the
/// compiler promotes to a constant of the program, so that `interested` can hand out a
/// `&'static Metadata` without allocating. (Unlike an item, such as a `static` in a block, it
/// may use the generic parameters in scope: `span!(T::LEVEL, T::NAME)`.)
#[doc(hidden)]
#[macro_export]
macro_rules! __lw_metadata {
    ($kind:ident, $name:expr, $target:expr, $level:expr) => {
        &$crate::Metadata {
            name: $name,
            target: $target,
            level: $level,
            kind: $crate::Kind::$kind,
            module_path: $crate::__private::module_path!(),
            file: $crate::__private::file!(),
            line: $crate::__private::line!(),
        }
    };
}

#[doc(hidden)]
#[macro_export]
macro_rules! __lw_span {
    // Every field `name = value` (the fields that `#[instrument]` writes): read in one pass.
    (($target:expr) ($parent:expr) ($level:expr) ($name:expr) $($($key:ident).+ = $value:expr),* $(,)?) => {{
        let __lw_metadata: &'static $crate::Metadata = $crate::__lw_metadata!(Span, $name, $target, $level);
        match $crate::__private::interested(__lw_metadata) {
            $crate::__private::Option::Some(__lw_dispatch) => $crate::__private::new_span(
                __lw_dispatch,
                __lw_metadata,
                $parent,
                $crate::__lw_fields!(@values [$($($key).+),*] $(value $value),*),
            ),
            $crate::__private::Option::None => $crate::Span::none(),
        }
    }};
    (($target:expr) ($parent:expr) ($level:expr) ($name:expr) $($fields:tt)*) => {{
        let __lw_metadata: &'static $crate::Metadata = $crate::__lw_metadata!(Span, $name, $target, $level);
        match $crate::__private::interested(__lw_metadata) {
            $crate::__private::Option::Some(__lw_dispatch) => $crate::__private::new_span(
                __lw_dispatch,
                __lw_metadata,
                $parent,
                $crate::__lw_fields!(@span [] $($fields)*),
            ),
            $crate::__private::Option::None => $crate::Span::none(),
        }
    }};
}

#[doc(hidden)]
#[macro_export]
macro_rules! __lw_event {
    // Every field `name = value`, `name = ?value` or `name = %value` and no message (the
    // events that `#[instrument]` writes): read in one pass.
    (($target:expr) ($parent:expr) ($level:expr) $($($key:ident).+ = $value:expr),* $(,)?) => {
        $crate::__lw_event!(@fields ($target) ($parent) ($level) [$($($key).+),*] $(value $value),*)
    };
    (($target:expr) ($parent:expr) ($level:expr) $($($key:ident).+ = ? $value:expr),+ $(,)?) => {
        $crate::__lw_event!(@fields ($target) ($parent) ($level) [$($($key).+),*] $(debug $value),*)
    };
    (($target:expr) ($parent:expr) ($level:expr) $($($key:ident).+ = % $value:expr),+ $(,)?) => {
        $crate::__lw_event!(@fields ($target) ($parent) ($level) [$($($key).+),*] $(display $value),*)
    };
    (@fields ($target:expr) ($parent:expr) ($level:expr) [$($names:tt)*] $($how:ident $value:expr),*) => {{
        let __lw_metadata: &'static $crate::Metadata = $crate::__lw_metadata!(Event, "event", $target, $level);
        if let $crate::__private::Option::Some(__lw_dispatch) =
            $crate::__private::interested(__lw_metadata)
        {
            $crate::__private::event(
                __lw_dispatch,
                __lw_metadata,
                $parent,
                $crate::__lw_fields!(@values [$($names)*] $($how $value),*),
                $crate::__private::Option::None,
            );
        }
    }};
    (($target:expr) ($parent:expr) ($level:expr) $($fields:tt)*) => {{
        let __lw_metadata: &'static $crate::Metadata = $crate::__lw_metadata!(Event, "event", $target, $level);
        if let $crate::__private::Option::Some(__lw_dispatch) =
            $crate::__private::interested(__lw_metadata)
        {
            let (__lw_fields, __lw_message) = $crate::__lw_fields!(@event [] $($fields)*);
            $crate::__private::event(
                __lw_dispatch,
                __lw_metadata,
                $parent,
                __lw_fields,
                __lw_message,
            );
        }
    }};
}

/// Makes the fields of a span or an event. `@values` takes a list that is all
/// `name = value` (with `$how` the `__private` function that records each
/// value), the form `#[instrument]` writes, in one step; any other list is read
/// one field at a time, the first token saying whether a trailing message is
/// allowed (`@event`) or not (`@span`).
#[doc(hidden)]
#[macro_export]
macro_rules! __lw_fields {
    // Fields `name = value` read in one pass: the names as one text, the values in order.
    (@values [$($names:tt)*] $($how:ident $value:expr),*) => {
        $crate::__private::named_fields(
            $crate::__private::stringify!($($names)*),
            [$($crate::__private::$how(&$value)),*],
        )
    };
    // The end of the list.
    (@span [$($acc:tt)*]) => {
        $crate::__private::fields([$($acc)*])
    };
    (@event [$($acc:tt)*]) => {
        ($crate::__private::fields([$($acc)*]), $crate::__private::Option::None)
    };
    // An event's message, after its fields.
    (@event [$($acc:tt)*] $message:literal $($args:tt)*) => {
        (
            $crate::__private::fields([$($acc)*]),
            $crate::__private::message($crate::__private::format_args!($message $($args)*)),
        )
    };

    // Dotted names with a value.
    (@$mode:ident [$($acc:tt)*] $first:ident $(. $rest:ident)* = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::debug(&$value),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] $first:ident $(. $rest:ident)* = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::display(&$value),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] $first:ident $(. $rest:ident)* = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::value(&$value),
        ),] $($($tail)*)?)
    };

    // Computed names with a value.
    (@$mode:ident [$($acc:tt)*] { $name:expr } = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__private::computed_name(&$name),
            $crate::__private::debug(&$value),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] { $name:expr } = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__private::computed_name(&$name),
            $crate::__private::display(&$value),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] { $name:expr } = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__private::computed_name(&$name),
            $crate::__private::value(&$value),
        ),] $($($tail)*)?)
    };

    // Shorthands: the variable (or field access) of that name.
    (@$mode:ident [$($acc:tt)*] ? $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::debug(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] % $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::display(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };
    (@$mode:ident [$($acc:tt)*] $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__lw_fields!(@$mode [$($acc)* $crate::__private::field(
            $crate::__lw_fields!(@dotted $first $($rest)*),
            $crate::__private::value(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };

    // The text of a dotted name.
    (@dotted $first:ident $($rest:ident)*) => {
        $crate::__private::dotted_name($crate::__private::concat!(
            $crate::__private::stringify!($first) $(, ".", $crate::__private::stringify!($rest))*
        ))
    };

    // Anything else is not a field.
    (@$mode:ident [$($acc:tt)*] $($bad:tt)+) => {
        $crate::__private::compile_error!($crate::__private::concat!(
            "logweave: expected a field (`name = value`, `name = ?value`, `name = %value`, `?name`, `%name` or `name`), found `",
            $crate::__private::stringify!($($bad)+),
            "`"
        ))
    };
}
