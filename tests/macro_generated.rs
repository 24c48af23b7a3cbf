//! Functions that `macro_rules!` macros generate. The compiler hands the attribute each
//! substituted fragment (`$e:expr`, `$b:block`, `$m:meta`, `$t:ty`, `$p:pat`, `$v:vis`,
//! `$lt:lifetime`, `$l:literal`, `$path:path`, `$s:stmt`, `$it:item`, ...) in an invisible
//! group: the function must compile as the macro wrote it, record what it would record written
//! out by hand, and keep each fragment's grouping (`$e * 2` with `$e` being `1 + 2` is 6).

use std::fmt::Debug;
use std::future::Future;
use std::pin::Pin;

use logweave::testing::{block_on, capture, capture_value, Log};
use logweave::{Level, Span};
use logweave_attributes::instrument;

// --- the function's own parts ----------------------------------------------------------------

// Visibility, name, lifetime, pattern, type, return type and body, each a fragment.
macro_rules! whole_signature {
    ($v:vis, $name:ident, $lt:lifetime, $p:pat, $t:ty, $label:ident, $ret:ty, $b:block) => {
        #[instrument(ret)]
        #[allow(clippy::needless_lifetimes)]
        $v fn $name<$lt>($p: $t, $label: &$lt str) -> $ret $b
    };
}
whole_signature!(pub(crate), from_parts, 'a, (x, y), (u8, u8), label, u16, {
    u16::from(x) + u16::from(y) + label.len() as u16
});
whole_signature!(, private_parts, 'b, mut n, u8, _label, u8, { n += 1; n });

// Attributes before and after `#[instrument]`: `$m:meta`, a doc comment among them.
macro_rules! with_attributes {
    ($(#[$before:meta])* => $(#[$after:meta])* $name:ident) => {
        $(#[$before])*
        #[instrument(ret)]
        $(#[$after])*
        fn $name(a: u8) -> u8 {
            a
        }
    };
}
with_attributes!(
    /// Documented through the macro.
    #[inline]
    #[allow(clippy::let_and_return)]
    => #[must_use] #[cfg_attr(test, allow(dead_code))] attributed
);

// Parameter patterns and types of every kind; a type in a group is recorded through `Debug`.
macro_rules! parameters {
    ($p:pat, $t:ty, $q:pat, $i:ident, $b:block) => {
        #[instrument]
        fn params($p: $t, $q: Option<u8>, $i: u8, plain: u8) -> u32 {
            let from_block: u32 = $b;
            from_block + u32::from(plain)
        }
    };
}
parameters!(value, u8, inner, named, {
    u32::from(value) + u32::from(inner.unwrap_or(0)) + u32::from(named)
});

// The declared return type in the return-type guard: `&$t` with `$t` being a trait object with
// bounds needs its group.
macro_rules! reference_return {
    ($t:ty) => {
        #[instrument(ret)]
        fn reference_to(n: &'static u8) -> &'static $t {
            n
        }
    };
}
reference_return!(dyn Debug + Sync);

// Statements of the body: a statement, an expression with operators around it, an item, and
// an expression statement with inner attributes in front (the body rebuilt).
macro_rules! statements {
    ($s:stmt, $e:expr, $it:item, $tail:expr) => {
        #[instrument(ret)]
        fn with_statements() -> i32 {
            $s
            $it
            let doubled = $e * 2;
            doubled + $tail
        }

        #[instrument(ret)]
        fn with_inner_attributes() -> i32 {
            #![allow(clippy::identity_op)]
            $e * 2
        }
    };
}
statements!(let x = 10, 1 + 2, fn helper() -> i32 { 100 }, x + helper());

// A path as a pattern, a type and a callee, literals as a range pattern's ends, a lifetime as
// a label.
#[derive(Debug)]
struct Wrapper(u8);

macro_rules! paths_and_literals {
    ($path:path, $lo:literal, $hi:literal, $label:lifetime) => {
        #[instrument(ret)]
        fn unwrap_wrapper($path(inner): $path) -> u8 {
            let again = $path(inner);
            $label: loop {
                match again.0 {
                    $lo..=$hi => break $label inner * 2,
                    _ => break $label 0,
                }
            }
        }
    };
}
paths_and_literals!(Wrapper, 1, 9, 'outer);

// An ABI as a literal.
macro_rules! with_abi {
    ($abi:literal) => {
        #[instrument(ret)]
        extern $abi fn c_abi(x: i32) -> i32 {
            -x
        }
    };
}
with_abi!("C");

// The whole function as an `$it:item`.
macro_rules! instrument_item {
    ($it:item) => {
        #[instrument(ret)]
        $it
    };
}
instrument_item!(
    fn whole_item(a: u8) -> u8 {
        a + 1
    }
);

// --- the attribute's arguments ---------------------------------------------------------------

macro_rules! field_values {
    ($e:expr, $l:literal, $i:ident) => {
        #[instrument(fields(v = $e * 2, d = ?$e, %shown = $e * 2, $i = $l, neg = -$e))]
        fn fields_from_fragments() {}
    };
}
field_values!(1 + 2, "lit", from_ident);

macro_rules! options {
    ($name:literal, $target:literal, $level:expr, $skip:ident) => {
        #[instrument(name = $name, target = $target, level = $level, skip($skip))]
        fn options_from_fragments(kept: u8, $skip: u8) -> u8 {
            kept + $skip
        }
    };
}
options!("renamed", "macro::target", Level::WARN, dropped);

macro_rules! level_path {
    ($level:path, $n:literal) => {
        #[instrument($n, level = $level)]
        fn level_from_path() {}
    };
}
level_path!(Level::DEBUG, "by_path");

// Whole arguments as `$m:meta` fragments.
macro_rules! meta_arguments {
    ($($m:meta),*) => {
        #[instrument($($m),*)]
        fn meta_args(a: u8, b: u8) -> u8 {
            a * b
        }
    };
}
meta_arguments!(skip(b), ret, level = "debug", fields(sum = a + b));

macro_rules! event_arguments {
    ($m:meta) => {
        #[instrument(ret($m))]
        fn event_meta() -> u8 {
            1
        }
    };
}
event_arguments!(level = "warn");

macro_rules! parent_and_causes {
    ($outer:ident, $link:ident, $parent:expr, $causes:expr) => {
        #[instrument(parent = $parent, follows_from = $causes, skip($outer, $link))]
        fn linked($outer: &Span, $link: &Span) {}

        #[instrument(parent = $parent.or(None), skip($outer, $link))]
        fn parent_in_operand($outer: &Span, $link: &Span) {
            let _ = $link;
        }
    };
}
parent_and_causes!(outer, link, outer.id(), [link.id()]);

// --- async functions and methods -------------------------------------------------------------

macro_rules! async_fn {
    ($p:pat, $t:ty, $e:expr, $b:block) => {
        #[instrument(fields(v = $e * 2), ret)]
        async fn async_generated($p: $t) -> i32 $b
    };
}
async_fn!(n, i32, 1 + 2, { n * (1 + 2) * 2 });

struct Counter(i32);

macro_rules! methods {
    ($lt:lifetime, $e:expr, $t:ty) => {
        impl<$lt> Counter {
            #[instrument(fields(v = $e * 2), ret)]
            fn method(&$lt self, by: $t) -> i32 {
                self.0 + by * $e
            }

            // The shape of an async trait method: the statement before the future is rebuilt.
            #[instrument(fields(v = $e * 2))]
            #[allow(clippy::manual_async_fn)]
            fn boxed(&self) -> Pin<Box<dyn Future<Output = i32> + Send + '_>> {
                let before = $e * 2;
                Box::pin(async move { before + self.0 })
            }
        }
    };
}
methods!('s, 1 + 2, i32);

// --- the table -------------------------------------------------------------------------------

struct Case {
    what: &'static str,
    /// Calls the generated function and renders what it returned.
    call: fn() -> String,
    /// What the collector saw (`Log::tree`).
    tree: &'static str,
    returned: &'static str,
}

const CASES: &[Case] = &[
    Case {
        what: "visibility, name, lifetime, pattern, type, return type and body",
        call: || format!("{:?}", from_parts((1, 2), "abc")),
        tree: "from_parts{x=?1 y=?2 label=abc}\n  INFO return=?6\n",
        returned: "6",
    },
    Case {
        what: "an empty visibility and a `mut` binding",
        call: || format!("{:?}", private_parts(4, "")),
        tree: "private_parts{n=?4 _label=}\n  INFO return=?5\n",
        returned: "5",
    },
    Case {
        what: "attributes before and after the attribute",
        call: || format!("{:?}", attributed(7)),
        tree: "attributed{a=7}\n  INFO return=?7\n",
        returned: "7",
    },
    Case {
        what: "parameters: patterns, types and identifiers",
        call: || format!("{:?}", params(1, Some(2), 3, 4)),
        tree: "params{value=?1 inner=?Some(2) named=3 plain=4}\n",
        returned: "10",
    },
    Case {
        what: "a reference to a trait object with bounds as the return type",
        call: || format!("{:?}", reference_to(&7)),
        tree: "reference_to{n=7}\n  INFO return=?7\n",
        returned: "7",
    },
    Case {
        what: "statements, an expression statement and an item in the body",
        call: || format!("{:?}", with_statements()),
        tree: "with_statements\n  INFO return=?116\n",
        returned: "116",
    },
    Case {
        what: "an expression after inner attributes",
        call: || format!("{:?}", with_inner_attributes()),
        tree: "with_inner_attributes\n  INFO return=?6\n",
        returned: "6",
    },
    Case {
        what: "a path, literals and a label",
        call: || format!("{:?}", unwrap_wrapper(Wrapper(3))),
        tree: "unwrap_wrapper{inner=?3}\n  INFO return=?6\n",
        returned: "6",
    },
    Case {
        what: "an ABI",
        call: || format!("{:?}", c_abi(4)),
        tree: "c_abi{x=4}\n  INFO return=?-4\n",
        returned: "-4",
    },
    Case {
        what: "the whole function as an item fragment",
        call: || format!("{:?}", whole_item(1)),
        tree: "whole_item{a=1}\n  INFO return=?2\n",
        returned: "2",
    },
    Case {
        what: "field values and names",
        call: || format!("{:?}", fields_from_fragments()),
        tree: "fields_from_fragments{v=6 d=?3 shown=%6 from_ident=lit neg=-3}\n",
        returned: "()",
    },
    Case {
        what: "name, target, level and skip",
        call: || format!("{:?}", options_from_fragments(1, 2)),
        tree: "renamed{kept=1}\n",
        returned: "3",
    },
    Case {
        what: "a bare name and a level path",
        call: || format!("{:?}", level_from_path()),
        tree: "by_path\n",
        returned: "()",
    },
    Case {
        what: "arguments as metas",
        call: || format!("{:?}", meta_args(2, 5)),
        tree: "meta_args{a=2 sum=7}\n  DEBUG return=?10\n",
        returned: "10",
    },
    Case {
        what: "an event's argument as a meta",
        call: || format!("{:?}", event_meta()),
        tree: "event_meta\n  WARN return=?1\n",
        returned: "1",
    },
    Case {
        what: "an async fn",
        call: || format!("{:?}", block_on(async_generated(1))),
        tree: "async_generated{n=?1 v=6}\n  INFO return=?6\n",
        returned: "6",
    },
    Case {
        what: "a method with a lifetime on its receiver",
        call: || format!("{:?}", Counter(1).method(2)),
        tree: "method{self=?Counter by=?2 v=6}\n  INFO return=?7\n",
        returned: "7",
    },
    Case {
        what: "an async-trait style method with a statement before its future",
        call: || format!("{:?}", block_on(Counter(1).boxed())),
        tree: "boxed{self=?Counter v=6}\n",
        returned: "7",
    },
];

impl Debug for Counter {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("Counter")
    }
}

#[test]
fn generated_functions_record_and_return_what_they_were_written_with() {
    let mut wrong = Vec::new();
    for case in CASES {
        let (returned, log) = capture_value(case.call);
        let got = (log.tree(), returned);
        if (got.0.as_str(), got.1.as_str()) != (case.tree, case.returned) {
            wrong.push(format!("{}: {got:?}", case.what));
        }
    }
    assert!(wrong.is_empty(), "{}", wrong.join("\n"));
}

#[test]
fn options_from_fragments_set_level_target_and_name() {
    let log = capture(|| {
        options_from_fragments(1, 2);
        level_from_path();
        meta_args(1, 1);
    });
    let options = log.span("renamed");
    assert_eq!(
        (options.level, options.target.as_str()),
        (Level::WARN, "macro::target")
    );
    assert_eq!(log.span("by_path").level, Level::DEBUG);
    assert_eq!(log.span("meta_args").level, Level::DEBUG);
}

#[test]
fn parent_and_causes_from_fragments() {
    fn names(log: &Log, name: &str) -> (Option<String>, Vec<String>) {
        let span = log.span(name);
        (span.parent_name(log).map(str::to_owned), log.causes(span))
    }
    let log = capture(|| {
        let outer = logweave::span!(Level::INFO, "outer");
        let link = logweave::span!(Level::INFO, "link");
        linked(&outer, &link);
        parent_in_operand(&outer, &link);
    });
    assert_eq!(
        names(&log, "linked"),
        (Some("outer".to_owned()), vec!["link".to_owned()])
    );
    assert_eq!(
        names(&log, "parent_in_operand"),
        (Some("outer".to_owned()), vec![])
    );
}
