//! One crate of instrumented functions, built under each edition the attribute supports
//! (e2018, e2021 and e2024 beside this file; 2015, which has no `async fn`, has a crate of its
//! own in e2015) and linted with `clippy -D warnings`: the generated code must compile, run and
//! stay lint-free whatever the user's edition.

use std::fmt::Debug;
use std::future::Future;
use std::pin::Pin;

use logweave::{event, Level};
use logweave_attributes::instrument;

#[derive(Debug, Clone, PartialEq)]
pub struct Account {
    pub owner: String,
    pub balance: i64,
}

impl Account {
    #[instrument(skip(self), fields(owner = %self.owner), ret)]
    pub fn deposit(&mut self, amount: i64) -> i64 {
        self.balance += amount;
        self.balance
    }

    #[instrument(err)]
    pub fn withdraw(&mut self, amount: i64) -> Result<i64, String> {
        if amount > self.balance {
            return Err(format!("{} is more than {}", amount, self.balance));
        }
        self.balance -= amount;
        Ok(self.balance)
    }

    #[instrument]
    pub fn into_owner(self: Box<Self>) -> String {
        self.owner
    }
}

#[instrument(level = "debug", fields(len = values.len()))]
pub fn total<T: Copy + Into<i64> + Debug>(values: &[T]) -> i64 {
    values.iter().map(|&v| v.into()).sum()
}

#[instrument(ret)]
pub fn evens(limit: u8) -> impl Iterator<Item = u8> + Clone {
    (0..limit).filter(|n| n % 2 == 0)
}

#[instrument(err, ret)]
pub fn parse_pair((a, b): (&str, &str)) -> Result<(u8, u8), std::num::ParseIntError> {
    Ok((a.parse()?, b.parse()?))
}

/// # Safety
///
/// `p` must point to a readable byte.
#[instrument]
pub unsafe fn read(p: *const u8) -> u8 {
    unsafe { *p }
}

#[instrument]
pub extern "C" fn triple(x: i32) -> i32 {
    #![allow(clippy::identity_op)]
    x * 3 + 0
}

/// Pending once, then ready.
pub async fn yield_once() {
    let mut pending = true;
    std::future::poll_fn(move |_| {
        if std::mem::take(&mut pending) {
            std::task::Poll::Pending
        } else {
            std::task::Poll::Ready(())
        }
    })
    .await
}

#[instrument(err)]
pub async fn fetch(id: u32, fail: bool) -> Result<u32, String> {
    event!(Level::INFO, "before");
    yield_once().await;
    if fail {
        return Err(String::from("failed"));
    }
    event!(Level::INFO, "after");
    Ok(id * 2)
}

pub type BoxFuture<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

pub struct Service {
    pub name: &'static str,
}

impl Debug for Service {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Service({})", self.name)
    }
}

impl Service {
    #[instrument(fields(service = self.name))]
    pub fn call(&self, n: u32) -> BoxFuture<'_, u32> {
        Box::pin(async move {
            yield_once().await;
            event!(Level::INFO, "called");
            n + 1
        })
    }

    #[instrument(skip(self), fields(kind = std::any::type_name::<Self>()))]
    pub fn call_inner(&self, n: u32) -> BoxFuture<'_, u32> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            yield_once().await;
            event!(Level::INFO, "inner");
            n * 2
        }
        Box::pin(inner(self, n))
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use logweave::testing::capture;
    use std::task::{Context, Poll, Waker};

    fn block_on<F: Future>(future: F) -> F::Output {
        let mut future = Box::pin(future);
        let mut cx = Context::from_waker(Waker::noop());
        loop {
            if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
                return value;
            }
        }
    }

    #[test]
    fn synchronous_functions() {
        let log = capture(|| {
            let mut account = Account {
                owner: String::from("ada"),
                balance: 1,
            };
            assert_eq!(account.deposit(2), 3);
            assert!(account.withdraw(5).is_err());
            assert_eq!(account.withdraw(1), Ok(2));
            assert_eq!(Box::new(account).into_owner(), "ada");
            assert_eq!(total(&[1u8, 2, 3]), 6);
            assert_eq!(evens(5).count(), 3);
            assert_eq!(parse_pair(("1", "2")), Ok((1, 2)));
            assert!(parse_pair(("1", "x")).is_err());
            let byte = 7u8;
            // SAFETY: `byte` outlives the call.
            assert_eq!(unsafe { read(&byte) }, 7);
            assert_eq!(triple(2), 6);
        });
        let tree = log.tree();
        let expected = [
            "deposit{amount=2 owner=%ada}",
            "  INFO return=?3",
            "withdraw{self=?Account { owner: \"ada\", balance: 3 } amount=5}",
            "  ERROR error=%5 is more than 3",
            "withdraw{self=?Account { owner: \"ada\", balance: 3 } amount=1}",
            "into_owner{self=?Account { owner: \"ada\", balance: 2 }}",
            "total{values=?[1, 2, 3] len=3}",
            "evens{limit=5}",
            "  INFO return=?Filter { iter: 0..5 }",
            "parse_pair{a=?\"1\" b=?\"2\"}",
            "  INFO return=?(1, 2)",
            "parse_pair{a=?\"1\" b=?\"x\"}",
            "  ERROR error=%invalid digit found in string",
        ];
        let lines: Vec<&str> = tree.lines().collect();
        assert_eq!(lines[..expected.len()], expected);
        assert_eq!(log.span("total").level, Level::DEBUG);
        assert!(log.span("read").value("p").is_some());
        assert_eq!(log.span("triple").fields_text(), "x=2");
    }

    #[test]
    fn futures_carry_their_span_across_awaits() {
        let service = Service { name: "svc" };
        let log = capture(|| {
            assert_eq!(block_on(fetch(2, false)), Ok(4));
            assert!(block_on(fetch(3, true)).is_err());
            assert_eq!(block_on(service.call(1)), 2);
            assert_eq!(block_on(service.call_inner(2)), 4);
        });
        let crate_name = module_path!().split("::").next().unwrap();
        assert_eq!(
            log.tree(),
            format!(
                "fetch{{id=2 fail=false}}\n  INFO before\n  INFO after\n\
                 fetch{{id=3 fail=true}}\n  INFO before\n  ERROR error=%failed\n\
                 call{{self=?Service(svc) n=1 service=svc}}\n  INFO called\n\
                 call_inner{{n=2 kind={crate_name}::Service}}\n  INFO inner\n"
            )
        );
        for span in log.spans() {
            assert_eq!((span.enters, span.exits), (2, 2), "{}", span.name);
        }
    }
}
