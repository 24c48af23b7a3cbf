//! The `#[instrument]` attribute for the `logweave` diagnostics framework: put it on a
//! function, and every call of the function runs inside a span named after it, with its
//! parameters recorded as fields. The attribute and all its options are described at
//! [`instrument`].
//!
//! ```
//! use logweave_attributes::instrument;
//!
//! #[instrument(skip(password), ret)]
//! fn login(user: &str, password: &str) -> bool {
//!     user == "ada" && password == "analytical engine"
//! }
//!
//! let log = logweave::testing::capture(|| {
//!     login("ada", "analytical engine");
//! });
//! assert_eq!(log.tree(), "login{user=ada}\n  INFO return=?true\n");
//! ```
//!
//! # Seeing the output
//!
//! A program sees its spans and events with the console printer of `logweave`, installed for
//! all its threads at the start of `main`:
//! `logweave::collector::set_global_default(ConsolePrinter::stderr())`. It prints each span
//! when it opens and again when it closes, with its events below it, what the `LOGWEAVE`
//! environment variable lets pass (`INFO` and more severe levels when it is unset). Here into
//! a buffer instead of standard error, and without the durations of the closing lines:
//!
//! ```
//! use logweave::console::ConsolePrinter;
//! use logweave_attributes::instrument;
//!
//! #[instrument(skip(password), ret)]
//! fn login(user: &str, password: &str) -> bool {
//!     user == "ada" && password == "analytical engine"
//! }
//!
//! let (printer, out) = ConsolePrinter::buffer();
//! logweave::collector::with_default(printer.with_durations(false), || {
//!     login("ada", "analytical engine");
//! });
//! assert_eq!(
//!     out.contents(),
//!     "INFO  login{user=\"ada\"}\n  INFO  return=true\nlogin{user=\"ada\"} done\n"
//! );
//! ```
//!
//! The examples of these docs record with the test collector, `logweave::testing::capture`,
//! and compare its `Log::tree`, whose format is not the console's: a span without its level
//! and without a closing line, strings unquoted, and a value recorded through `Debug` or
//! `Display` marked `?` or `%` (`return=?true` where the console prints `return=true`).
//!
//! The crate has no Rust dependencies. The macro is a thin bridge: it flattens the attribute's
//! tokens and the function's tokens into one byte buffer, hands it to an engine written in
//! C++20 (compiled from `engine/src` by the build script, with the platform's C++ compiler),
//! which parses them and builds the instrumented function, and turns the engine's answer back
//! into compiler tokens. The compiler's spans never leave this crate: the engine sees indices
//! into a span table kept here.
#![cfg_attr(lw_span_join, feature(proc_macro_span))]

use proc_macro::TokenStream;

mod bridge;
mod ffi;
mod wire;

/// Instruments a function: every call creates a span of the `logweave` diagnostics framework,
/// named after the function and carrying its parameters as fields, and runs the body inside it.
/// On an `impl` block it instruments each method (see [Impl blocks](macro@instrument#impl-blocks)).
///
/// ```
/// use logweave_attributes::instrument;
///
/// #[instrument]
/// fn greet(name: &str, times: u8) -> String {
///     name.repeat(times.into())
/// }
///
/// let log = logweave::testing::capture(|| {
///     assert_eq!(greet("ab", 2), "abab");
/// });
/// assert_eq!(log.tree(), "greet{name=ab times=2}\n");
/// ```
///
/// (The examples here record with `logweave::testing::capture` and show what was recorded with
/// `Log::tree`: a span as `name{fields}`, its events and child spans indented below it, and a
/// field recorded through `Debug` or `Display` marked `?` or `%`. The console printer, which
/// programs watch, prints otherwise: see [Seeing the output](crate#seeing-the-output).)
///
/// The function keeps its attributes, visibility and signature; only the body changes. A
/// synchronous body enters the span for the duration of the call. The body of an `async fn` is
/// wrapped in a future that carries the span and enters it every time it is polled, so the span
/// covers every `.await`. When no collector is interested in the span, or its level is filtered
/// out, no span is created and the call costs a level check.
///
/// The generated code calls the framework by absolute paths (`::logweave::span!`,
/// `::logweave::Level::INFO`, ...): a crate that uses the attribute depends on `logweave` too.
///
/// # Parameters
///
/// Every binding of every parameter becomes a field named after it, in parameter order:
///
/// - Parameters whose type is `bool`, `str`, an integer or float type, `String`, a `NonZero*`
///   type or `Wrapping<_>` (also behind references) are recorded as plain values; the type is
///   judged by the last segment of its path, as written.
/// - All others are recorded through their `Debug` implementation, so a parameter whose type
///   has none must be left out with [`skip`](#skip-and-skip_all).
/// - A destructuring pattern gives one field per binding, through `Debug`: `(x, y): (u8, u8)`
///   records `x` and `y`; `_` records nothing.
/// - The receiver is recorded as `self`, through `Debug`.
///
/// Recording a value through `Debug` (or `Display`) runs that implementation while the span is
/// being created, and it may call instrumented code: a `Debug` of `self` that calls an
/// instrumented method of the same type, directly or through an instrumented `Deref::deref` or
/// `AsRef::as_ref`, would create that method's span, format `self` again, and so on until the
/// stack is gone. It does not: while `logweave` formats a recorded value (a field, a `ret` or
/// `err` event, an event's message), the code being formatted creates no span and no event on
/// that thread, and the functions it calls run as if they were not instrumented. The span
/// records the value as the formatting gives it, once. (Allowing one level of nesting instead
/// would still format the value twice, and the inner span, created before the one whose field is
/// being formatted, would show up ahead of it in the record as its sibling.) The formatting
/// itself still runs, with every call it makes; `skip(self)` leaves the receiver out and saves
/// that work. Without a collector that wants the span, nothing is formatted and the rule costs
/// nothing.
///
/// ```
/// # use logweave_attributes::instrument;
/// use std::fmt;
///
/// struct Once {
///     state: u8,
/// }
///
/// impl Once {
///     #[instrument]
///     fn state(&self) -> u8 {
///         self.state
///     }
/// }
///
/// impl fmt::Debug for Once {
///     fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
///         f.debug_struct("Once").field("state", &self.state()).finish()
///     }
/// }
///
/// let log = logweave::testing::capture(|| {
///     Once { state: 7 }.state();
/// });
/// assert_eq!(log.tree(), "state{self=?Once { state: 7 }}\n");
/// ```
///
/// # Options
///
/// Options are written inside the parentheses, in any order, separated by commas:
/// `#[instrument(level = "debug", skip(conn), ret)]`.
///
/// | Option | Effect |
/// | --- | --- |
/// | [`name = "..."`](#name) or `"..."` | names the span; default: the function's name |
/// | [`target = "..."`](#target) | the span's and events' target; default: `module_path!()` |
/// | [`level = ...`](#level) | the span's level: a name, `1` to `5` or a path; default INFO |
/// | [`parent = expr`](#parent) | the span's parent; default: the current span; `None`: a root |
/// | [`follows_from = expr`](#follows_from) | links the span to each cause that `expr` yields |
/// | [`skip(a, b)`](#skip-and-skip_all) | does not record these parameters |
/// | [`skip_all`](#skip-and-skip_all) | records no parameter |
/// | [`fields(...)`](#custom-fields) | fields of your own; one named like a parameter replaces it |
/// | [`ret`, `ret(...)`](#ret) | an event with the returned value: `Debug`, at the span's level |
/// | [`err`, `err(...)`](#err) | an event with a returned `Err`: `Display`, at ERROR |
/// | [`crate = path`](#crate) | the path of the framework in the generated code; default `::logweave` |
///
/// `name`, `target`, `level`, `parent`, `follows_from`, `skip`, `skip_all`, `fields` and `crate`
/// may each be given once; a later `ret` or `err` replaces an earlier one.
///
/// ## `name`
///
/// Names the span; a bare string literal does the same. The value is a string literal or the
/// name of a constant.
///
/// ```
/// # use logweave_attributes::instrument;
/// #[instrument(name = "db.query")]
/// fn query() {}
///
/// const SPAN_NAME: &str = "db.connect";
///
/// #[instrument(name = SPAN_NAME)]
/// fn connect() {}
///
/// #[instrument("db.close")]
/// fn close() {}
///
/// let log = logweave::testing::capture(|| {
///     query();
///     connect();
///     close();
/// });
/// assert_eq!(log.tree(), "db.query\ndb.connect\ndb.close\n");
/// ```
///
/// ## `target`
///
/// Sets the target of the span and of its events (default: `module_path!()`, the path of the
/// module that holds the function). Collectors filter on it. A string literal or a constant's name.
///
/// ```
/// # use logweave_attributes::instrument;
/// #[instrument(target = "app::db")]
/// fn query() {}
///
/// let log = logweave::testing::capture(query);
/// assert_eq!(log.span("query").target, "app::db");
/// ```
///
/// ## `level`
///
/// Sets the span's level (default INFO): a level name, in any letter case, a number from 1
/// (TRACE) to 5 (ERROR), or a path to a `Level` value, which is used as written.
///
/// ```
/// # use logweave_attributes::instrument;
/// use logweave::level_filters::{self, LevelFilter};
/// use logweave::Level;
///
/// #[instrument(level = "debug")]
/// fn chatty() {}
///
/// #[instrument(level = 4)]
/// fn careful() {}
///
/// #[instrument(level = Level::ERROR)]
/// fn loud() {}
///
/// let log = logweave::testing::capture(|| {
///     chatty();
///     careful();
///     loud();
/// });
/// assert_eq!(log.span("chatty").level, Level::DEBUG);
/// assert_eq!(log.span("careful").level, Level::WARN);
/// assert_eq!(log.span("loud").level, Level::ERROR);
///
/// // Below the maximum level, no span is created.
/// level_filters::set_max_level(LevelFilter::INFO);
/// assert!(logweave::testing::capture(chatty).is_empty());
/// ```
///
/// ## `parent`
///
/// Gives the span an explicit parent instead of the span that is current when the function is
/// called: anything that names a span (a `Span`, a span `Id`, an `Option<Id>`, or a reference to
/// one), or `None` for a span without parent.
///
/// ```
/// # use logweave_attributes::instrument;
/// use logweave::{span, Level, Span};
///
/// #[instrument(parent = None)]
/// fn background() {}
///
/// #[instrument(parent = owner, skip(owner))]
/// fn task(owner: &Span) {}
///
/// let log = logweave::testing::capture(|| {
///     let request = span!(Level::INFO, "request");
///     let pool = span!(Level::INFO, "pool");
///     let _entered = request.enter();
///     background();
///     task(&pool);
/// });
/// assert_eq!(log.tree(), "request\npool\n  task\nbackground\n");
/// ```
///
/// ## `follows_from`
///
/// Links the span to the spans that caused it, without making them its parents. The expression
/// is iterated (`for cause in expr`), and each item names a span as for `parent`: an array or a
/// slice of spans, an `Option<Id>`, a vector of ids...
///
/// ```
/// # use logweave_attributes::instrument;
/// use logweave::{span, Level, Span};
///
/// #[instrument(follows_from = writes, skip(writes))]
/// fn flush(writes: &[Span]) {}
///
/// let log = logweave::testing::capture(|| {
///     let a = span!(Level::INFO, "write_a");
///     let b = span!(Level::INFO, "write_b");
///     flush(&[a, b]);
/// });
/// assert_eq!(log.tree(), "write_a\nwrite_b\nflush <- write_a, write_b\n");
/// ```
///
/// ## `skip` and `skip_all`
///
/// `skip(a, b)` leaves the named parameters out of the span: those that have no `Debug`, that
/// are large, or that must not be logged. `skip(self)` leaves out the receiver. `skip_all` leaves
/// out every parameter. The two cannot be combined, and a name in `skip` that is no parameter is
/// an error.
///
/// ```
/// # use logweave_attributes::instrument;
/// struct Connection; // no Debug
///
/// #[instrument(skip(conn))]
/// fn query(conn: &Connection, sql: &str) {}
///
/// #[instrument(skip_all)]
/// fn login(user: &str, password: &str) {}
///
/// let log = logweave::testing::capture(|| {
///     query(&Connection, "SELECT 1");
///     login("ada", "secret");
/// });
/// assert_eq!(log.tree(), "query{sql=SELECT 1}\nlogin\n");
/// ```
///
/// ## Custom `fields`
///
/// Adds fields of your own after the parameters, in the framework's field syntax:
///
/// | Field | Records |
/// | --- | --- |
/// | `name = expr` | the value of `expr`: a plain value (an integer, `bool`, `&str`, ...) |
/// | `name = ?expr`, `name = %expr` | the value through `Debug` or `Display` |
/// | `?name`, `%name` | the variable (or parameter) `name` through `Debug` or `Display` |
/// | `name` | nothing yet: an empty field, for the body to fill with `Span::record` |
///
/// A name is an identifier or several joined by dots (`user.id`), keywords allowed, or an
/// expression in braces that gives the name (`{ FIELD_NAME } = expr`). A field named like a
/// parameter replaces that parameter. The expressions can use the parameters, `self` included.
///
/// ```
/// # use logweave_attributes::instrument;
/// use logweave::Span;
///
/// struct User {
///     id: u64,
///     name: String,
/// }
///
/// #[instrument(skip(user), fields(user.id = user.id, user.name = %user.name, outcome))]
/// fn login(user: &User) {
///     Span::current().record("outcome", "ok");
/// }
///
/// #[instrument(fields(?retries, started = true))]
/// fn connect(retries: u8) {}
///
/// let log = logweave::testing::capture(|| {
///     login(&User { id: 7, name: "ada".into() });
///     connect(3);
/// });
/// assert_eq!(
///     log.tree(),
///     "login{user.id=7 user.name=%ada outcome=ok}\nconnect{retries=?3 started=true}\n",
/// );
/// ```
///
/// ## `ret`
///
/// Emits an event with the returned value, named `return`, when the function returns, inside
/// the span. By default the value is formatted with `Debug` and the event has the span's level;
/// `ret(Display)` formats it with `Display`, and `ret(level = ...)` (a level as for
/// [`level`](#level)) chooses the event's level. A mode and a level can be combined in either
/// order: `ret(Display, level = "debug")`.
///
/// ```
/// # use logweave_attributes::instrument;
/// #[instrument(ret)]
/// fn double(x: u32) -> u32 {
///     x * 2
/// }
///
/// #[instrument(ret(Display, level = "debug"))]
/// fn label(x: u32) -> String {
///     format!("#{x}")
/// }
///
/// let log = logweave::testing::capture(|| {
///     double(2);
///     label(3);
/// });
/// assert_eq!(log.tree(), "double{x=2}\n  INFO return=?4\nlabel{x=3}\n  DEBUG return=%#3\n");
/// ```
///
/// ## `err`
///
/// For a function that returns a `Result`: emits an event with the error, named `error`, when
/// it returns `Err`. By default the error is formatted with `Display` and the event is at the
/// ERROR level, whatever the span's level; `err(Debug)` and `err(level = ...)` change that, as for
/// [`ret`](#ret). With both `ret` and `err`, an `Ok` value gives the `return` event (holding the
/// value inside `Ok`) and an `Err` gives the `error` event.
///
/// ```
/// # use logweave_attributes::instrument;
/// use std::num::ParseIntError;
///
/// #[instrument(err)]
/// fn parse(text: &str) -> Result<u8, ParseIntError> {
///     text.parse()
/// }
///
/// #[instrument(ret, err(Debug, level = "warn"))]
/// fn parse_or_warn(text: &str) -> Result<u8, ParseIntError> {
///     text.parse()
/// }
///
/// let log = logweave::testing::capture(|| {
///     let _ = parse("x");
///     let _ = parse_or_warn("7");
///     let _ = parse_or_warn("");
/// });
/// assert_eq!(
///     log.tree(),
///     "parse{text=x}\n  ERROR error=%invalid digit found in string\n\
///      parse_or_warn{text=7}\n  INFO return=?7\n\
///      parse_or_warn{text=}\n  WARN error=?ParseIntError { kind: Empty }\n",
/// );
/// ```
///
/// A `return` or `?` in the body is seen by the events like the value of its last expression.
///
/// ## `crate`
///
/// The generated code names the framework `::logweave`, so the crate that uses the attribute
/// depends on `logweave` itself. A crate that reaches the framework through another crate's
/// re-export (a facade, a workspace's common crate) says where it is: `crate = path`, or the
/// path in a string literal, `crate = "path"`. Every path to the framework that the expansion
/// writes becomes that path.
///
/// ```
/// # use logweave_attributes::instrument;
/// // A facade that re-exports the framework, as another crate would.
/// mod facade {
///     pub use logweave;
/// }
///
/// #[instrument(crate = crate::facade::logweave, ret)]
/// fn add(a: u32, b: u32) -> u32 {
///     a + b
/// }
///
/// #[instrument(crate = "crate::facade::logweave")]
/// fn greet(name: &str) {}
///
/// fn main() {
///     let log = facade::logweave::testing::capture(|| {
///         add(2, 3);
///         greet("ada");
///     });
///     assert_eq!(log.tree(), "add{a=2 b=3}\n  INFO return=?5\ngreet{name=ada}\n");
/// }
/// ```
///
/// # `async` functions
///
/// An `async fn` is instrumented in the same way, with every option. Its span is created when
/// the future first runs and is entered on every poll, so nothing it does between two `.await`s
/// runs outside it; the events of `ret` and `err` report the value the future produces.
///
/// ```
/// # use logweave_attributes::instrument;
/// # use std::future::Future;
/// # use std::task::{Context, Poll, Waker};
/// # // Runs a future to completion on this thread.
/// # fn block_on<F: Future>(future: F) -> F::Output {
/// #     let mut future = std::pin::pin!(future);
/// #     let mut cx = Context::from_waker(Waker::noop());
/// #     loop {
/// #         if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
/// #             return value;
/// #         }
/// #     }
/// # }
/// #[instrument(ret)]
/// async fn fetch(id: u32) -> u32 {
///     lookup(id).await + 1
/// }
///
/// #[instrument]
/// async fn lookup(id: u32) -> u32 {
///     id * 10
/// }
///
/// let log = logweave::testing::capture(|| {
///     assert_eq!(block_on(fetch(4)), 41);
/// });
/// assert_eq!(log.tree(), "fetch{id=4}\n  lookup{id=4}\n  INFO return=?41\n");
/// ```
///
/// (`block_on`, hidden here, polls the future until it is ready; any executor will do.)
///
/// # Async trait methods
///
/// A method of a trait cannot always be an `async fn`; the `async_trait` library, and code
/// written by hand in the same shape, make it a plain fn that returns a boxed future, built by
/// `Box::pin(async move { ... })` (or by calling an inner `async fn`). `#[instrument]` recognises
/// these shapes and puts the span on the inner future, so it covers the work rather than the
/// building of the future; the span is named after the method, and `self` in `fields(...)` and
/// `skip(self)` mean the receiver. With `#[async_trait]`, write `#[instrument]` on the method
/// inside the `#[async_trait]` impl.
///
/// ```
/// # use logweave_attributes::instrument;
/// # use std::future::Future;
/// # use std::task::{Context, Poll, Waker};
/// # fn block_on<F: Future>(future: F) -> F::Output {
/// #     let mut future = std::pin::pin!(future);
/// #     let mut cx = Context::from_waker(Waker::noop());
/// #     loop {
/// #         if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
/// #             return value;
/// #         }
/// #     }
/// # }
/// use std::pin::Pin;
///
/// trait Store {
///     fn get(&self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + '_>>;
/// }
///
/// struct Memory {
///     size: usize,
/// }
///
/// impl Store for Memory {
///     #[instrument(skip(self), fields(size = self.size), ret)]
///     fn get(&self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + '_>> {
///         Box::pin(async move { (key < 10).then(|| key.to_string()) })
///     }
/// }
///
/// let store = Memory { size: 10 };
/// // Building the future records nothing: the span belongs to the work.
/// assert!(logweave::testing::capture(|| drop(store.get(3))).is_empty());
///
/// let log = logweave::testing::capture(|| {
///     assert_eq!(block_on(store.get(3)).as_deref(), Some("3"));
/// });
/// assert_eq!(log.tree(), "get{key=3 size=10}\n  INFO return=?Some(\"3\")\n");
/// ```
///
/// # Impl blocks
///
/// On an `impl` block (inherent or of a trait, generic or `unsafe`), the attribute instruments
/// every method that has a body as if it were written on each, with the same options; each
/// span is named after its method (unless `name` gives one name to all), and the values of
/// `fields(...)` are computed in every method, so they may only use what each of them has.
/// Left as written: a `const fn`, the associated consts, types
/// and macro invocations, and a method that carries an `#[instrument]` of its own (by any path,
/// `#[logweave_attributes::instrument]` too), which keeps its own options alone. `skip(a)`
/// leaves `a` out of the methods that have such a parameter, and is an error only if no method
/// has it; an error or warning about the options is reported once for the block. `async`
/// methods and async-trait shaped ones are handled as above; in the inner `async fn` of the
/// latter, `Self` in `fields(...)` means the impl's type.
///
/// ```
/// # use logweave_attributes::instrument;
/// #[derive(Debug)]
/// struct Account {
///     balance: u64,
/// }
///
/// #[instrument(skip(self), ret)]
/// impl Account {
///     const FEE: u64 = 1;
///
///     fn open(balance: u64) -> Account {
///         Account { balance }
///     }
///
///     fn withdraw(&mut self, amount: u64) -> u64 {
///         self.balance -= amount + Self::FEE;
///         self.balance
///     }
///
///     // Left as it is: it can still be called in a constant.
///     const fn limit() -> u64 {
///         100
///     }
///
///     // Its own attribute alone: no `ret`, and all its parameters left out.
///     #[instrument(skip_all)]
///     fn audit(&self, _note: &str) {}
/// }
///
/// const LIMIT: u64 = Account::limit();
///
/// let log = logweave::testing::capture(|| {
///     let mut account = Account::open(LIMIT);
///     account.withdraw(10);
///     account.audit("ok");
/// });
/// assert_eq!(
///     log.tree(),
///     "open{balance=100}\n  INFO return=?Account { balance: 100 }\n\
///      withdraw{amount=10}\n  INFO return=?89\n\
///      audit\n",
/// );
/// ```
///
/// # Errors and warnings
///
/// Mistakes in the options are compile errors that point into the attribute: an option given
/// twice (but `ret` and `err`, where the last one counts), a bad value, `skip` together with
/// `skip_all`, or a name in `skip` that is no parameter:
///
/// ```compile_fail
/// #[logweave_attributes::instrument(skip(missing))]
/// fn f(present: u8) {}
/// ```
///
/// ```compile_fail
/// #[logweave_attributes::instrument(level = "loud")]
/// fn f() {}
/// ```
///
/// A `const fn` cannot be instrumented:
///
/// ```compile_fail
/// #[logweave_attributes::instrument]
/// const fn f() {}
/// ```
///
/// A token that starts no option is not an error: the compiler warns at it (a deprecation
/// warning, whose note lists the options expected) and the function is instrumented without it.
/// A word followed by `=` takes its value along (`levl = "debug"` is three warnings, and names
/// no span). When the word is close to an option's name (`feilds`, `lvl`), the note ends with
/// the option it probably meant: "; did you mean `fields`?". A word close to `skip` or
/// `skip_all` is an error instead, so that a misspelt skip cannot record what it meant to
/// leave out:
///
/// ```compile_fail
/// #[logweave_attributes::instrument(skp(password))] // unknown option `skp`; did you mean `skip`?
/// fn login(user: &str, password: &str) {}
/// ```
/// A function whose signature parses but whose body has syntax errors is still instrumented; the
/// compiler then reports the errors of the body where they are, once each, as it would without
/// the attribute. A function whose signature does not parse is given back as written, and the
/// compiler's own errors are the only ones.
///
/// # Switched off at compile time
///
/// The crate's feature `enabled`, on by default, is the instrumentation itself. Without it the
/// attribute still reads and checks its arguments, with the same errors and warnings, and gives
/// back the function exactly as written: no span, no cost when it runs. A crate of yours that
/// wants a switch of its own forwards to it:
///
/// ```toml
/// [dependencies]
/// logweave_attributes = { version = "0.1", default-features = false }
///
/// [features]
/// default = ["instrument"]
/// instrument = ["logweave_attributes/enabled"]
/// ```
///
/// `cargo build --no-default-features` then builds your crate without instrumentation.
///
/// # Seeing the expansion
///
/// `logweave-expand FILE` prints a source file with every `#[instrument]` function replaced by
/// what the attribute makes of it. It is not published: install it from a checkout of the
/// repository with `cargo install --path logweave-expand`.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    bridge::expand(args, item)
}
