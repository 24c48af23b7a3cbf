//! A tour of `#[instrument]`: a tiny bookshop takes three orders, and every instrumented
//! function reports what it does as a tree of spans and events, printed as it happens by the
//! `logweave` console printer.
//!
//! ```text
//! cargo run --example tour
//! ```
//!
//! Each span line shows the span's level, name and fields (strings quoted, as `Debug` shows
//! them), and its target when that is not this program's own module; events are one level
//! deeper, with their level; `NAME{FIELDS} done in T (busy B)` closes a span, repeating its
//! name and fields, after T in total of which it was entered (running) for B. The `LOGWEAVE`
//! environment variable chooses what is printed, by level and target (this program's default
//! is DEBUG and more severe; the printer's own is INFO):
//!
//! ```text
//! LOGWEAVE=trace cargo run --example tour                      # everything
//! LOGWEAVE=warn cargo run --example tour                       # warnings and errors
//! LOGWEAVE=bookshop::payments=trace,info cargo run --example tour
//! ```
//!
//! To see the code the attribute generated for any function here, expand
//! this file with `logweave-expand examples/tour.rs` (see the README).

use std::fmt;
use std::future::Future;
use std::pin::{pin, Pin};
use std::task::{Context, Poll, Waker};

use logweave::console::ConsolePrinter;
use logweave::filter::Filter;
use logweave::{collector, event, Level, Span};
use logweave_attributes::instrument;

fn main() {
    // Without `LOGWEAVE`, DEBUG and more severe levels pass: the TRACE span of `normalise`
    // is not created.
    let printer = ConsolePrinter::stdout().with_filter(Filter::from_env_or("debug"));
    collector::with_default(printer, || {
        let bank = Bank::open(3_000);
        let orders = [
            (1, "ada: dune, solaris"),
            (2, "bob:"),
            (3, "cy: dune, dune, solaris"),
        ];
        for (i, (id, line)) in orders.into_iter().enumerate() {
            if i > 0 {
                println!();
            }
            match take_order(id, line, &bank) {
                Ok(receipt) => println!("=> order {id}: {receipt}"),
                Err(e) => println!("=> order {id} failed: {e}"),
            }
        }
    });
}

// --- Synchronous functions ------------------------------------------------------------------

/// The whole life of one order: every call opens a span, named `order` by `name` (by default
/// it is the function's name), with the parameters as fields; `skip` leaves out those that
/// should not be recorded (here one that has no `Debug`).
#[instrument(name = "order", skip(bank))]
fn take_order(id: u32, line: &str, bank: &Bank) -> Result<Receipt, OrderError> {
    let order = parse_order(id, line)?;
    // `checkout` is `async`: its span opens when the future is first polled, below this one.
    let receipt = block_on(checkout(&order, bank))?;
    ship(order.id, &Span::current());
    Ok(receipt)
}

/// `ret` reports the returned value (with `Debug`) as an event at the span's level; `err`
/// reports a returned error (with `Display`) at the ERROR level.
#[instrument(ret, err)]
fn parse_order(id: u32, line: &str) -> Result<Order, OrderError> {
    let (customer, titles) = line.split_once(':').ok_or(OrderError::Malformed(id))?;
    let titles: Vec<String> = titles
        .split(',')
        .map(str::trim)
        .filter(|t| !t.is_empty())
        .map(normalise)
        .collect();
    if titles.is_empty() {
        return Err(OrderError::NoTitles(id));
    }
    Ok(Order {
        id,
        customer: customer.trim().to_owned(),
        titles,
    })
}

/// A TRACE span: the printer's filter leaves TRACE out unless `LOGWEAVE` asks for it
/// (`LOGWEAVE=trace`), and then the span is never created; each call only asks the printer.
#[instrument(level = "trace")]
fn normalise(title: &str) -> String {
    title.to_lowercase()
}

/// `level` sets the span's level, and a bare `ret` reports at that level too. Parameters of
/// integer, `bool`, `str` and `String` types are recorded as values; others through `Debug`.
#[instrument(level = "debug", ret)]
fn price_of(title: &str) -> Option<u32> {
    match title {
        "dune" => Some(1_200),
        "solaris" => Some(900),
        _ => None,
    }
}

/// A span with no parent (`parent = None`) that records where it came from: it follows from
/// the order's span. Later work caused by a request, for instance a shipping queue, is usually
/// linked this way rather than nested.
#[instrument(parent = None, follows_from = [cause], skip(cause))]
fn ship(order_id: u32, cause: &Span) {
    event!(Level::INFO, "handed to the courier");
}

// --- Asynchronous functions ------------------------------------------------------------------

/// An `async fn`: the span is attached to the future, entered whenever the future is polled,
/// so every await inside runs in it. `fields(...)` adds fields of its own: `order.id` and
/// `customer` (with `Display`, `%`) are computed from the parameter; `total`, without a value,
/// is declared empty and recorded by the body once it is known.
#[instrument(
    skip(order, bank),
    fields(order.id = order.id, customer = %order.customer, total),
    err(level = "warn"),
)]
async fn checkout(order: &Order, bank: &Bank) -> Result<Receipt, OrderError> {
    let mut total = 0;
    for title in &order.titles {
        stock_of(title).await;
        total += price_of(title).ok_or_else(|| OrderError::UnknownTitle(title.clone()))?;
    }
    Span::current().record("total", total);
    let number = bank
        .charge(order.customer.clone(), total)
        .await
        .map_err(OrderError::Declined)?;
    Ok(Receipt { number, total })
}

/// How many copies are on the shelf: an `async fn` that waits once, as a query would.
#[instrument(ret)]
async fn stock_of(title: &str) -> u32 {
    yield_now().await;
    title.len() as u32
}

// --- An async-trait style method -------------------------------------------------------------

/// A payment service, with the method signature that the `async_trait` library writes for
/// `async fn charge(&self, customer: String, cents: u32) -> Result<u64, Declined>`: a plain fn
/// returning a boxed future.
trait Payments {
    fn charge(
        &self,
        customer: String,
        cents: u32,
    ) -> Pin<Box<dyn Future<Output = Result<u64, Declined>> + Send + '_>>;
}

struct Bank {
    limit: u32,
}

/// On an impl block, `#[instrument]` instruments every method in it as if it were written on
/// each, with the block's options: both get a DEBUG span, and `skip(self)` leaves out the
/// receiver of the method that has one. (A `const fn` in the block would stay as it is, and a
/// method with an `#[instrument]` of its own would keep that one alone.)
#[instrument(level = "debug", skip(self))]
impl Bank {
    fn open(limit: u32) -> Bank {
        Bank { limit }
    }

    fn allows(&self, cents: u32) -> bool {
        cents <= self.limit
    }
}

impl Payments for Bank {
    /// Hand-written in the shape that `async_trait` generates (this example depends on no
    /// registry crate): the body is `Box::pin(async move { .. })`. `#[instrument]` recognises
    /// the shape and puts the span on the inner future, so it covers the payment itself, not
    /// just the building of the future. `self` can be used in `fields(...)`; `target` sets the
    /// span's target (the default is the module path), which collectors can filter on:
    /// `LOGWEAVE=bookshop::payments=trace` prints only the payments.
    #[instrument(target = "bookshop::payments", skip(self), fields(limit = self.limit), err)]
    fn charge(
        &self,
        customer: String,
        cents: u32,
    ) -> Pin<Box<dyn Future<Output = Result<u64, Declined>> + Send + '_>> {
        Box::pin(async move {
            yield_now().await;
            if !self.allows(cents) {
                return Err(Declined {
                    cents,
                    limit: self.limit,
                });
            }
            event!(Level::INFO, "charged {} cents to {}", cents, customer);
            Ok(4_711 + u64::from(cents))
        })
    }
}

// --- The data ---------------------------------------------------------------------------------

#[derive(Debug)]
#[allow(dead_code)] // read through `Debug` only, by the `ret` event of `parse_order`
struct Order {
    id: u32,
    customer: String,
    titles: Vec<String>,
}

struct Receipt {
    number: u64,
    total: u32,
}

impl fmt::Display for Receipt {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "receipt #{}, {} cents", self.number, self.total)
    }
}

#[derive(Debug)]
enum OrderError {
    Malformed(u32),
    NoTitles(u32),
    UnknownTitle(String),
    Declined(Declined),
}

impl fmt::Display for OrderError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            OrderError::Malformed(id) => write!(f, "order {id} is not `customer: titles`"),
            OrderError::NoTitles(id) => write!(f, "order {id} has no titles"),
            OrderError::UnknownTitle(title) => write!(f, "no such book: {title}"),
            OrderError::Declined(d) => write!(f, "payment declined: {d}"),
        }
    }
}

#[derive(Debug)]
struct Declined {
    cents: u32,
    limit: u32,
}

impl fmt::Display for Declined {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let Declined { cents, limit } = self;
        write!(f, "{cents} cents is over the limit of {limit}")
    }
}

// --- A tiny executor -------------------------------------------------------------------------

/// Runs a future to completion on this thread, polling it until it is ready. The waker does
/// nothing: every future here can go on as soon as it is polled again.
fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let mut cx = Context::from_waker(Waker::noop());
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

/// Gives control back to the executor once, as waiting for I/O would.
fn yield_now() -> impl Future<Output = ()> + Send {
    let mut yielded = false;
    std::future::poll_fn(move |cx| {
        if yielded {
            Poll::Ready(())
        } else {
            yielded = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    })
}
