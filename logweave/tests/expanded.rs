//! The expansion of the instrumented functions of `expanded/annotated.rs`, run
//! against the test collector. It pins the interface of this crate that the
//! attribute's generated code targets. `expanded/expansion.rs` is what
//! `logweave-expand --raw` makes of the annotated file (formatted by rustfmt);
//! `scripts/test-cli.sh` checks that it still is, and `LW_UPDATE_GOLDEN=1`
//! rewrites it. The functions are included from it, so what runs here is the
//! expansion itself; this file holds the types and helpers they use.

use std::future::Future;
use std::pin::Pin;
use std::task::Poll;

use logweave::testing::{block_on, capture, capture_value};
use logweave::{Level, Span};

/// Pending once, so that instrumented futures are polled twice.
async fn yield_once() {
    let mut pending = true;
    std::future::poll_fn(move |_| {
        if std::mem::take(&mut pending) {
            Poll::Pending
        } else {
            Poll::Ready(())
        }
    })
    .await
}

// The instrumented functions and methods: `plain`, `no_params`, `ret_only`,
// `err_only`, `both`, `Account::deposit`, `async_err`, `async_ret`,
// `async_both`, `async_plain`, `Service::call` and `Service::call_inner`.
include!("expanded/expansion.rs");

#[derive(Debug)]
struct Account {
    owner: String,
    balance: i64,
}

const FIELD_NAME: &str = "computed";
const SPAN_NAME: &str = "custom_name";

struct Service {
    name: &'static str,
}

impl std::fmt::Debug for Service {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Service({})", self.name)
    }
}

#[test]
fn synchronous_body_without_events() {
    let (value, log) = capture_value(|| {
        no_params();
        plain(1, vec![2, 3])
    });
    assert_eq!(value, 3);
    assert_eq!(
        log.tree(),
        "no_params\nplain{a=1 b=?[2, 3]}\n  DEBUG inside\n"
    );
    let span = log.span("plain");
    assert_eq!(span.target, "expanded");
    assert_eq!(span.level, Level::INFO);
    assert_eq!((span.enters, span.exits, span.closed), (1, 1, true));
}

#[test]
fn synchronous_bodies_with_events() {
    let log = capture(|| {
        assert_eq!(ret_only(4), 8);
        assert_eq!(ret_only(11), 0);
        assert_eq!(err_only(3), Ok(3));
        assert_eq!(err_only(0), Err(String::from("zero")));
        assert_eq!(both(1), Ok(2));
        assert_eq!(both(0), Err(String::from("zero")));
    });
    assert_eq!(
        log.tree(),
        "\
ret_only{a=4}
  INFO return=?8
ret_only{a=11}
  INFO return=?0
err_only{a=3}
err_only{a=0}
  ERROR error=%zero
both{a=1}
  WARN return=%2
both{a=0}
  ERROR error=?\"zero\"
"
    );
    assert!(log
        .spans_named("both")
        .iter()
        .all(|s| s.target == "app" && s.level == Level::DEBUG));
    assert!(log.events().iter().all(|e| e.parent.id().is_some()));
}

#[test]
fn fields_of_every_form_parent_and_follows_from() {
    let log = capture(|| {
        let first = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "first",);
        let second = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "second",);
        let holder = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "holder",);
        let mut account = Account {
            owner: String::from("ada"),
            balance: 10,
        };
        let _entered = first.enter();
        let balance = account.deposit(5, "tip", holder.id(), &[second.clone(), first.clone()]);
        assert_eq!(balance, 15);
    });
    assert_eq!(
        log.tree(),
        "\
first
second
holder
  custom_name{self=?Account { owner: \"ada\", balance: 10 } owner=%ada self.balance=10 type=deposit fn=1 amount=?5 note=%tip a.b.c=1 later=15 computed=?5 amount=?5} <- second, first
"
    );
    let span = log.span("custom_name");
    assert!(span.parent.is_explicit());
    // The causes are added after the span is created and before it is entered.
    assert_eq!(
        log.timeline()[4..8],
        [
            "new custom_name",
            "follows custom_name <- second",
            "follows custom_name <- first",
            "enter custom_name"
        ]
    );
}

#[test]
fn asynchronous_bodies() {
    let log = capture(|| {
        let cause = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "cause",);
        block_on(async {
            assert_eq!(async_plain(vec![1, 2]).await, 3);
            assert_eq!(async_ret("four").await, 4);
            assert_eq!(async_err(2).await, Ok(2));
            assert_eq!(async_err(0).await, Err(String::from("zero")));
            assert_eq!(async_both(0, [cause.id(), None]).await, Ok(()));
            assert_eq!(async_both(7, [None, cause.id()]).await, Err(7));
        });
    });
    assert_eq!(
        log.tree(),
        "\
cause
async_plain{v=?[1, 2] id=9}
  DEBUG sum ready
async_ret{a=four}
  INFO return=?4
async_err{a=2}
async_err{a=0}
  ERROR error=%zero
async_both{a=0} <- cause
  WARN return=?()
async_both{a=7} <- cause
  ERROR error=%7
"
    );
    // Every instrumented future was polled twice, inside its span each time.
    for span in &log.spans()[1..] {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (2, 2, true),
            "{}",
            span.name
        );
    }
}

#[test]
fn async_trait_shapes_are_send_and_instrumented() {
    fn assert_send<T: Send>(value: T) -> T {
        value
    }
    let log = capture(|| {
        let service = Service { name: "svc" };
        assert_eq!(block_on(assert_send(service.call(1))), 2);
        assert_eq!(block_on(assert_send(service.call_inner(4))), 8);
    });
    assert_eq!(
        log.tree(),
        "call{n=1 self=?Service(svc) service=svc}\ncall_inner{self=?Service(svc) n=4 service=svc}\n"
    );
}

#[test]
fn without_a_collector_the_shapes_still_run() {
    assert_eq!(plain(2, vec![1]), 3);
    assert_eq!(both(0), Err(String::from("zero")));
    assert_eq!(block_on(async_both(3, [None, None])), Err(3));
    assert_eq!(block_on(async_err(1)), Ok(1));
}
