//! Every shape of function that `#[instrument]` expands differently, built by the oldest
//! compiler the crates support and run: the spans and events of each call are printed as the
//! test collector records them, then once more by the console printer, for the test command to
//! compare with `expected.txt`.

use std::fmt;
use std::future::Future;
use std::pin::Pin;

use logweave::console::ConsolePrinter;
use logweave::{Level, Span};
use logweave_attributes::instrument;

/// The framework under another name, as a facade crate would re-export it.
mod facade {
    pub use logweave;
}

#[derive(Debug)]
struct Point {
    x: i32,
    y: i32,
}

#[derive(Debug)]
struct Failure(u8);

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "failure {}", self.0)
    }
}

const LABEL: &str = "labelled";

#[instrument]
fn plain(a: u8, text: &str, owned: String, point: &Point) {}

#[instrument(name = "renamed", target = "msrv::elsewhere", level = "debug", skip(b))]
fn options(a: u8, b: Vec<u8>) {
    drop(b);
}

#[instrument(name = LABEL, level = 4)]
fn constant_name() {}

#[instrument(ret, err)]
fn checked(n: u8) -> Result<u8, Failure> {
    if n == 0 {
        return Err(Failure(n));
    }
    Ok(n * 2)
}

#[instrument(err(Debug), ret(Display))]
fn checked_debug(n: u8) -> Result<u8, Failure> {
    Err(Failure(n))
}

#[instrument(skip_all, fields(sum = a + b, shown = %"text", debugged = ?(a, b), user.id = 7, later))]
fn custom_fields(a: u32, b: u32) -> u32 {
    Span::current().record("later", a * b);
    a + b
}

const COMPUTED: &str = "computed.name";

#[instrument(fields({ COMPUTED } = 1))]
fn computed_field_name() {}

// A token that starts no option: two warnings (deprecated constants, at `feilds` and at `(`),
// which the test command expects, and the function instrumented as if they were not there.
// (A word close to `skip` would be an error: a misspelt skip must not record what it names.)
#[instrument(feilds(a))]
fn misspelt_option(a: u8) {}

#[instrument(ret)]
fn destructured(Point { x, y }: Point, (first, _): (u8, u8)) -> i32 {
    x + y + i32::from(first)
}

#[instrument(ret)]
fn generic<T: fmt::Debug + Clone>(value: T) -> T {
    value.clone()
}

#[instrument]
fn opaque(n: u8) -> impl Iterator<Item = u8> {
    0..n
}

#[instrument(parent = None, follows_from = [Span::current().id()])]
fn root() {}

#[instrument]
#[track_caller]
fn caller_line() -> u32 {
    std::panic::Location::caller().line()
}

#[instrument(ret)]
fn early_return(n: u8) -> &'static str {
    if n > 1 {
        return "big";
    }
    "small"
}

#[instrument(ret)]
fn never_ending(stop: bool) -> u8 {
    loop {
        if stop {
            break 9;
        }
    }
}

#[instrument(crate = facade::logweave, ret)]
fn through_a_facade(n: u8) -> u8 {
    n + 1
}

#[instrument(level = "trace", ret)]
async fn later(n: u8) -> u8 {
    n + 1
}

#[instrument(err)]
async fn later_checked(n: u8) -> Result<u8, Failure> {
    if n > 0 {
        Err(Failure(n))
    } else {
        Ok(n)
    }
}

#[derive(Debug)]
struct Counter {
    count: u32,
}

#[instrument(skip(self), ret)]
impl Counter {
    fn new(count: u32) -> Counter {
        Counter { count }
    }

    fn bump(&mut self, by: u32) -> &mut u32 {
        self.count += by;
        &mut self.count
    }

    #[instrument(name = "own_options")]
    fn own(&self) {}

    const fn untouched(&self) -> u32 {
        self.count
    }
}

trait Store {
    fn get<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'a>>;
}

#[derive(Debug)]
struct Memory;

impl Store for Memory {
    #[instrument(ret)]
    fn get<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'a>> {
        Box::pin(async move { Some(key.to_string()) })
    }
}

/// Calls every function once, inside an outer span of its own.
fn calls() {
    let outer = logweave::span!(Level::INFO, "calls");
    let _entered = outer.enter();
    plain(1, "two", "three".to_string(), &Point { x: 4, y: 5 });
    options(6, vec![7]);
    constant_name();
    let _ = checked(0);
    let _ = checked(2);
    let _ = checked_debug(3);
    custom_fields(4, 5);
    computed_field_name();
    misspelt_option(1);
    destructured(Point { x: 1, y: 2 }, (3, 4));
    generic("copied");
    assert_eq!(opaque(3).count(), 3);
    root();
    assert_eq!(caller_line(), line!());
    early_return(1);
    early_return(2);
    never_ending(true);
    through_a_facade(1);
    logweave::testing::block_on(later(1));
    let _ = logweave::testing::block_on(later_checked(1));
    let mut counter = Counter::new(1);
    *counter.bump(2) += 1;
    counter.own();
    assert_eq!(counter.untouched(), 4);
    logweave::testing::block_on(Memory.get(8));
}

fn main() {
    let log = logweave::testing::capture(calls);
    print!("{}", log.tree());
    println!("---");
    logweave::collector::set_global_default(
        ConsolePrinter::new(std::io::stdout()).with_durations(false),
    )
    .expect("the first collector of the program");
    through_a_facade(2);
    let _ = checked(0);
}
