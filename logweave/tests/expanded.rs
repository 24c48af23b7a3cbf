//! Hand-written functions in exactly the shapes that `#[instrument]` expands
//! to, token for token, run against the test collector. They pin the
//! interface of this crate that the attribute's generated code targets.
//!
//! Each function says which annotated function it stands for. The fake-return
//! guard, the warning block (`{}`) and the paths are written as generated.

use std::future::Future;
use std::pin::{pin, Pin};
use std::task::{Context, Poll, Waker};

use logweave::testing::{capture, capture_value};
use logweave::{Level, Span};

fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let mut cx = Context::from_waker(Waker::noop());
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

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

// #[instrument]
// fn plain(a: u8, b: Vec<u8>) -> usize { b.len() + a as usize }
fn plain(a: u8, b: Vec<u8>) -> usize {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::INFO)
            || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
        {
            __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "plain", a = a, b = ::logweave::field::debug(&b),);
            __logweave_attr_guard = __logweave_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: usize = loop {};
                return __logweave_attr_fake_return;
            }
            {
                ::logweave::event!(::logweave::Level::DEBUG, "inside");
                b.len() + a as usize
            }
        }
    }
}

// #[instrument]
// fn no_params() {}
fn no_params() {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __logweave_attr_span;
        let __logweave_attr_guard;
        if ::logweave::level_enabled!(::logweave::Level::INFO)
            || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
        {
            __logweave_attr_span =
                ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "no_params",);
            __logweave_attr_guard = __logweave_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: () = loop {};
                return __logweave_attr_fake_return;
            }
            {}
        }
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

// #[instrument(ret)]
// fn ret_only(a: u8) -> u8 { if a > 10 { return 0; } a * 2 }
fn ret_only(a: u8) -> u8 {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::INFO)
        || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
    {
        __logweave_attr_span =
            ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "ret_only", a = a,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    let x = (move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: u8 = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a > 10 {
                return 0;
            }
            a * 2
        }
    })();
    ::logweave::event!(target: module_path!(), ::logweave::Level::INFO, return = ?x);
    x
}

// #[instrument(err)]
// fn err_only(a: u8) -> Result<u8, String> { .. }
fn err_only(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::INFO)
        || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
    {
        __logweave_attr_span =
            ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "err_only", a = a,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: Result<u8, String> = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a == 0 {
                return Err(String::from("zero"));
            }
            Ok(a)
        }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => Ok(x),
        Err(e) => {
            ::logweave::event!(target: module_path!(), ::logweave::Level::ERROR, error = %e);
            Err(e)
        }
    }
}

// #[instrument(target = "app", level = "debug", err(Debug), ret(Display, level = "warn"))]
// fn both(a: u8) -> Result<u8, String> { .. }
fn both(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span;
    let __logweave_attr_guard;
    if ::logweave::level_enabled!(::logweave::Level::DEBUG)
        || ::logweave::if_log_enabled!(::logweave::Level::DEBUG, { true } else { false })
    {
        __logweave_attr_span =
            ::logweave::span!(target: "app", ::logweave::Level::DEBUG, "both", a = a,);
        __logweave_attr_guard = __logweave_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: Result<u8, String> = loop {};
            return __logweave_attr_fake_return;
        }
        {
            if a == 0 {
                Err(String::from("zero"))
            } else {
                Ok(a + 1)
            }
        }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            ::logweave::event!(target: "app", ::logweave::Level::WARN, return = %x);
            Ok(x)
        }
        Err(e) => {
            ::logweave::event!(target: "app", ::logweave::Level::ERROR, error = ?e);
            Err(e)
        }
    }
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

#[derive(Debug)]
struct Account {
    owner: String,
    balance: i64,
}

const FIELD_NAME: &str = "computed";
const SPAN_NAME: &str = "custom_name";

impl Account {
    // #[instrument(name = SPAN_NAME, parent = parent, follows_from = causes, skip(parent, causes),
    //     fields(owner = %self.owner, self.balance = self.balance, type = "deposit", r#fn = 1,
    //            ?amount, %note, a.b.c = 1, later = ::logweave::field::Value::to_field_value(&::logweave::field::Empty), { FIELD_NAME } = ?amount,
    //            amount = ?amount))]
    // fn deposit(&mut self, amount: i64, note: &str, parent: Option<logweave::Id>, causes: &[Span]) -> i64
    //
    // `amount` is replaced by the custom field of that name; `self` and
    // `note` are recorded as parameters; `parent` and `causes` are skipped.
    fn deposit(
        &mut self,
        amount: i64,
        note: &str,
        parent: Option<logweave::Id>,
        causes: &[Span],
    ) -> i64 {
        {}
        #[allow(clippy::suspicious_else_formatting)]
        {
            let __logweave_attr_span;
            let __logweave_attr_guard;
            if ::logweave::level_enabled!(::logweave::Level::INFO)
                || ::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false })
            {
                __logweave_attr_span = ::logweave::span!(target: module_path!(), parent: ::logweave::span::AsId::as_id(&parent), ::logweave::Level::INFO, SPAN_NAME, self = ::logweave::field::debug(&self), note = note, owner = ::logweave::field::display(&(self.owner)), self.balance = ::logweave::field::Value::to_field_value(&(self.balance)), type = ::logweave::field::Value::to_field_value(&"deposit"), r#fn = ::logweave::field::Value::to_field_value(&1), amount = ::logweave::field::debug(&amount), note = ::logweave::field::display(&note), a.b.c = ::logweave::field::Value::to_field_value(&1), later = ::logweave::field::Value::to_field_value(&::logweave::field::Empty), { FIELD_NAME } = ::logweave::field::debug(&(amount)), amount = ::logweave::field::debug(&(amount)),);
                for cause in causes {
                    __logweave_attr_span.follows_from(cause);
                }
                __logweave_attr_guard = __logweave_attr_span.enter();
            }
            #[warn(clippy::suspicious_else_formatting)]
            {
                #[allow(
                    unknown_lints,
                    unreachable_code,
                    clippy::diverging_sub_expression,
                    clippy::empty_loop,
                    clippy::let_unit_value,
                    clippy::let_with_type_underscore,
                    clippy::needless_return,
                    clippy::unreachable
                )]
                if false {
                    let __logweave_attr_fake_return: i64 = loop {};
                    return __logweave_attr_fake_return;
                }
                {
                    self.balance += amount;
                    Span::current().record("later", self.balance);
                    self.balance
                }
            }
        }
    }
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
  custom_name{self=?Account { owner: \"ada\", balance: 10 } note=tip owner=%ada self.balance=10 type=deposit fn=1 amount=?5 note=%tip a.b.c=1 later=15 computed=?5 amount=?5} <- second, first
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

// #[instrument(err)]
// async fn async_err(a: u8) -> Result<u8, String> { .. }
async fn async_err(a: u8) -> Result<u8, String> {
    {}
    let __logweave_attr_span =
        ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "async_err", a = a,);
    let __logweave_instrument_future = async move {
        match async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: Result<u8, String> = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                if a == 0 {
                    return Err(String::from("zero"));
                }
                Ok(a)
            }
        }
        .await
        {
            #[allow(clippy::unit_arg)]
            Ok(x) => Ok(x),
            Err(e) => {
                ::logweave::event!(target: module_path!(), ::logweave::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}

// #[instrument(ret)]
// async fn async_ret(a: &str) -> usize { .. }
async fn async_ret(a: &str) -> usize {
    {}
    let __logweave_attr_span =
        ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "async_ret", a = a,);
    let __logweave_instrument_future = async move {
        let x = async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: usize = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                a.len()
            }
        }
        .await;
        ::logweave::event!(target: module_path!(), ::logweave::Level::INFO, return = ?x);
        x
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}

// #[instrument(level = "warn", err, ret, follows_from = causes, skip(causes))]
// async fn async_both(a: u8, causes: [Option<logweave::Id>; 2]) -> Result<(), u8> { .. }
async fn async_both(a: u8, causes: [Option<logweave::Id>; 2]) -> Result<(), u8> {
    {}
    let __logweave_attr_span =
        ::logweave::span!(target: module_path!(), ::logweave::Level::WARN, "async_both", a = a,);
    let __logweave_instrument_future = async move {
        let __match_scrutinee = async move {
            #[allow(
                unknown_lints,
                unreachable_code,
                clippy::diverging_sub_expression,
                clippy::empty_loop,
                clippy::let_unit_value,
                clippy::let_with_type_underscore,
                clippy::needless_return,
                clippy::unreachable
            )]
            if false {
                let __logweave_attr_fake_return: Result<(), u8> = loop {};
                return __logweave_attr_fake_return;
            }
            {
                yield_once().await;
                if a == 0 {
                    Ok(())
                } else {
                    Err(a)
                }
            }
        }
        .await;
        match __match_scrutinee {
            #[allow(clippy::unit_arg)]
            Ok(x) => {
                ::logweave::event!(target: module_path!(), ::logweave::Level::WARN, return = ?x);
                Ok(x)
            }
            Err(e) => {
                ::logweave::event!(target: module_path!(), ::logweave::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__logweave_attr_span.is_disabled() {
        for cause in causes {
            __logweave_attr_span.follows_from(cause);
        }
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
}

// #[instrument(level = "debug", fields(id = ::logweave::field::Empty))]
// async fn async_plain(v: Vec<u8>) -> u8 { .. }
async fn async_plain(v: Vec<u8>) -> u8 {
    {}
    let __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::DEBUG, "async_plain", v = ::logweave::field::debug(&v), id = ::logweave::field::Empty);
    let __logweave_instrument_future = async move {
        #[allow(
            unknown_lints,
            unreachable_code,
            clippy::diverging_sub_expression,
            clippy::empty_loop,
            clippy::let_unit_value,
            clippy::let_with_type_underscore,
            clippy::needless_return,
            clippy::unreachable
        )]
        if false {
            let __logweave_attr_fake_return: u8 = loop {};
            return __logweave_attr_fake_return;
        }
        {
            Span::current().record("id", 9u8);
            yield_once().await;
            ::logweave::event!(::logweave::Level::DEBUG, "sum ready");
            v.iter().sum()
        }
    };
    if !__logweave_attr_span.is_disabled() {
        ::logweave::Instrument::instrument(__logweave_instrument_future, __logweave_attr_span).await
    } else {
        __logweave_instrument_future.await
    }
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

struct Service {
    name: &'static str,
}

// A function rewritten for the async-trait shape with a boxed async block;
// the custom field `?self` replaces the receiver's own field:
// #[instrument(fields(?self, service = self.name))]
// fn call(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
//     Box::pin(async move { yield_once().await; n + 1 })
// }
impl Service {
    fn call(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        ::std::boxed::Box::pin(async move {
            let __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "call", n = n, self = ::logweave::field::debug(&self), service = ::logweave::field::Value::to_field_value(&(self.name)));
            let __logweave_instrument_future = async move {
                yield_once().await;
                n + 1
            };
            if !__logweave_attr_span.is_disabled() {
                ::logweave::Instrument::instrument(
                    __logweave_instrument_future,
                    __logweave_attr_span,
                )
                .await
            } else {
                __logweave_instrument_future.await
            }
        })
    }

    // The inner-function shape: the receiver became `_self`, recorded under
    // the name `self`, and `self.name` in a custom field reads `_self.name`.
    // #[instrument(fields(service = self.name))] on a function whose body
    // declares `async fn inner(_self: &Service, n: u32) -> u32`.
    fn call_inner(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            {}
            let __logweave_attr_span = ::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "call_inner", self = ::logweave::field::debug(&_self), n = n, service = ::logweave::field::Value::to_field_value(&(_self.name)));
            let __logweave_instrument_future = async move {
                #[allow(
                    unknown_lints,
                    unreachable_code,
                    clippy::diverging_sub_expression,
                    clippy::empty_loop,
                    clippy::let_unit_value,
                    clippy::let_with_type_underscore,
                    clippy::needless_return,
                    clippy::unreachable
                )]
                if false {
                    let __logweave_attr_fake_return: u32 = loop {};
                    return __logweave_attr_fake_return;
                }
                {
                    yield_once().await;
                    n * 2
                }
            };
            if !__logweave_attr_span.is_disabled() {
                ::logweave::Instrument::instrument(
                    __logweave_instrument_future,
                    __logweave_attr_span,
                )
                .await
            } else {
                __logweave_instrument_future.await
            }
        }
        Box::pin(inner(self, n))
    }
}

impl std::fmt::Debug for Service {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Service({})", self.name)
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
