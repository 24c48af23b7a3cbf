//! Functions that are not `async` but return a future built in their last expression, written
//! by hand in the shapes that async-trait style code has: a boxed `async move` block, a bare
//! `async move` tail, and an inner `async fn` called inside `Box::pin(..)`. For these the span
//! belongs to the future: it is entered on every poll while the body runs, and not while the
//! future is being built. Shapes that only look similar stay ordinary functions.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use logweave::testing::{block_on, capture};
use logweave::{event, Level};
use logweave_attributes::instrument;

/// Pending once, then ready.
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

type BoxFuture<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

struct Service {
    name: &'static str,
}

impl std::fmt::Debug for Service {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Service({})", self.name)
    }
}

impl Service {
    #[instrument(fields(service = self.name))]
    fn boxed_block(&self, n: u32) -> BoxFuture<'_, u32> {
        Box::pin(async move {
            event!(Level::INFO, "start");
            yield_once().await;
            event!(Level::INFO, "end");
            n + 1
        })
    }

    #[instrument(err, ret)]
    fn boxed_with_events(&self, n: u32) -> BoxFuture<'_, Result<u32, String>> {
        Box::pin(async move {
            yield_once().await;
            if n == 0 {
                return Err(String::from("zero"));
            }
            Ok(n * 10)
        })
    }

    /// Without `move` and through another path to `Box::pin`; the block captures nothing.
    #[instrument(ret)]
    fn boxed_without_move(&self) -> BoxFuture<'_, u32> {
        std::boxed::Box::pin(async {
            yield_once().await;
            event!(Level::INFO, "after await");
            3
        })
    }

    #[instrument(fields(service = self.name, kind = std::any::type_name::<Self>()))]
    fn inner_function(&self, n: u32) -> BoxFuture<'_, u32> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            event!(Level::INFO, "inner start");
            yield_once().await;
            event!(Level::INFO, "inner end");
            n * 2 + _self.name.len() as u32
        }
        Box::pin(inner(self, n))
    }

    /// The signature as async-trait style code writes it: absolute paths in the trait object,
    /// lifetimes of its own and a where clause.
    #[instrument(skip(self))]
    fn absolute_paths<'life0, 'async_trait>(
        &'life0 self,
        n: u32,
    ) -> ::core::pin::Pin<
        Box<dyn ::core::future::Future<Output = u32> + ::core::marker::Send + 'async_trait>,
    >
    where
        'life0: 'async_trait,
        Self: 'async_trait,
    {
        Box::pin(async move {
            yield_once().await;
            event!(Level::INFO, "absolute");
            n
        })
    }

    #[instrument(skip(self), ret)]
    fn inner_function_skipping_self(&self, n: u32) -> BoxFuture<'_, u32> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            yield_once().await;
            n + _self.name.len() as u32
        }
        Box::pin(inner(self, n))
    }
}

#[allow(clippy::manual_async_fn)]
#[instrument]
fn bare_tail(n: u32) -> impl Future<Output = u32> {
    async move {
        yield_once().await;
        event!(Level::INFO, "bare end");
        n + 100
    }
}

#[test]
fn the_span_is_on_the_future_and_entered_on_every_poll() {
    let service = Service { name: "svc" };
    let log = capture(|| {
        let future = service.boxed_block(1);
        event!(Level::INFO, "made");
        assert_eq!(block_on(future), 2);
        assert_eq!(block_on(service.inner_function(4)), 11);
        assert_eq!(block_on(bare_tail(5)), 105);
    });
    let timeline = log.timeline();
    assert_eq!(
        timeline[..9],
        [
            "event INFO made",
            "new boxed_block",
            "enter boxed_block",
            "event INFO start",
            "exit boxed_block",
            "enter boxed_block",
            "event INFO end",
            "exit boxed_block",
            "close boxed_block",
        ]
    );
    assert_eq!(
        log.tree(),
        "INFO made\n\
         boxed_block{self=?Service(svc) n=1 service=svc}\n  INFO start\n  INFO end\n\
         inner_function{self=?Service(svc) n=4 service=svc kind=instrument_async_shapes::Service}\n\
         \x20 INFO inner start\n  INFO inner end\n\
         bare_tail{n=5}\n  INFO bare end\n"
    );
    for span in log.spans() {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (2, 2, true),
            "{}",
            span.name
        );
    }
}

#[test]
fn events_and_skips_in_the_async_shapes() {
    let service = Service { name: "svc" };
    let log = capture(|| {
        assert_eq!(block_on(service.boxed_with_events(2)), Ok(20));
        assert!(block_on(service.boxed_with_events(0)).is_err());
        assert_eq!(block_on(service.boxed_without_move()), 3);
        assert_eq!(block_on(service.inner_function_skipping_self(1)), 4);
        assert_eq!(block_on(service.absolute_paths(5)), 5);
    });
    // In the inner-function shape the receiver became `_self`, which `skip(self)` names.
    assert_eq!(
        log.tree(),
        "boxed_with_events{self=?Service(svc) n=2}\n  INFO return=?20\n\
         boxed_with_events{self=?Service(svc) n=0}\n  ERROR error=%zero\n\
         boxed_without_move{self=?Service(svc)}\n  INFO after await\n  INFO return=?3\n\
         inner_function_skipping_self{n=1}\n  INFO return=?4\n\
         absolute_paths{n=5}\n  INFO absolute\n"
    );
    for span in log.spans() {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (2, 2, true),
            "{}",
            span.name
        );
    }
}

#[instrument]
fn boxed_variable(n: u32) -> BoxFuture<'static, u32> {
    let fut = async move {
        event!(Level::INFO, "polled");
        n
    };
    Box::pin(fut)
}

/// An `Unpin` future, so that `Pin::new` can pin it.
struct Polled(u32);

impl Future for Polled {
    type Output = u32;

    fn poll(self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<u32> {
        event!(Level::INFO, "polled");
        Poll::Ready(self.0)
    }
}

#[instrument]
fn pin_new(n: u32) -> Pin<Box<Polled>> {
    Pin::new(Box::new(Polled(n)))
}

#[allow(unused_parens)]
#[instrument]
fn parenthesised_block(n: u32) -> BoxFuture<'static, u32> {
    Box::pin(
        (async move {
            event!(Level::INFO, "polled");
            n
        }),
    )
}

#[test]
fn look_alike_shapes_stay_ordinary_functions() {
    fn run(name: &str, future: impl Future<Output = u32>) {
        event!(Level::INFO, "made {name}");
        assert_eq!(block_on(future), 7);
    }
    let log = capture(|| {
        run("boxed_variable", boxed_variable(7));
        run("pin_new", pin_new(7));
        run("parenthesised_block", parenthesised_block(7));
    });
    // The span covers building the future only: it is closed before the future runs, and
    // the body's event has no span around it.
    assert_eq!(
        log.tree(),
        "boxed_variable{n=7}\nINFO made boxed_variable\nINFO polled\n\
         pin_new{n=7}\nINFO made pin_new\nINFO polled\n\
         parenthesised_block{n=7}\nINFO made parenthesised_block\nINFO polled\n"
    );
    for span in log.spans() {
        assert_eq!(
            (span.enters, span.exits, span.closed),
            (1, 1, true),
            "{}",
            span.name
        );
    }
    assert_eq!(
        log.timeline()[..5],
        [
            "new boxed_variable",
            "enter boxed_variable",
            "exit boxed_variable",
            "close boxed_variable",
            "event INFO made boxed_variable",
        ]
    );
}
