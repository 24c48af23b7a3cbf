//! A short tour: instrumented functions, synchronous and asynchronous, called and printed.
//!
//! Run with `cargo run --example tour`.

use std::future::Future;
use std::pin::pin;
use std::task::{Context, Poll, Waker};

use logweave_attributes::instrument;

#[instrument]
fn greet(name: &str) -> String {
    format!("hello, {name}")
}

#[instrument(skip(values))]
fn total(values: &[u32]) -> u32 {
    values.iter().sum()
}

#[instrument]
async fn double_later(x: u32) -> u32 {
    x * 2
}

/// Runs a future to completion on this thread.
fn block_on<F: Future>(f: F) -> F::Output {
    let mut f = pin!(f);
    let mut cx = Context::from_waker(Waker::noop());
    loop {
        if let Poll::Ready(v) = f.as_mut().poll(&mut cx) {
            return v;
        }
    }
}

fn main() {
    println!("{}", greet("logweave"));
    println!("total = {}", total(&[1, 2, 3, 4]));
    println!("doubled = {}", block_on(double_later(21)));
}
