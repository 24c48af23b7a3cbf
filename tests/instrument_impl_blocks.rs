//! `#[instrument]` on an impl block: each method with a body is instrumented as if the
//! attribute stood on it, with the block's options; `const fn`s, associated items and methods
//! with an `#[instrument]` of their own stay as written. Inherent, trait, generic, `unsafe`,
//! async and async-trait shaped methods, through the compiler.

use std::fmt::Debug;
use std::future::Future;
use std::pin::Pin;

use logweave::testing::{block_on, capture};
use logweave::{event, Level};
use logweave_attributes::instrument;

type BoxFuture<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

#[derive(Debug, Default)]
struct Counter {
    n: u32,
}

#[instrument(skip(self), ret)]
impl Counter {
    const START: u32 = 0;

    /// No receiver: `skip(self)` does not concern it.
    fn new() -> Counter {
        Counter { n: Self::START }
    }

    fn add(&mut self, by: u32) -> u32 {
        self.n += by;
        self.n
    }

    /// Stays a `const fn`: usable in a constant below.
    const fn limit() -> u32 {
        10
    }

    /// Its own attribute alone: no `ret`, and its own name and skips.
    #[instrument(name = "peek", skip_all)]
    fn own(&self, _secret: u32) -> u32 {
        self.n
    }

    /// The same through `cfg_attr`, after another attribute: one span, its own.
    #[cfg_attr(all(), inline, instrument(name = "peek_if", skip_all))]
    fn own_if(&self, _secret: u32) -> u32 {
        self.n
    }
}

const LIMIT: u32 = Counter::limit();

#[test]
fn inherent_methods() {
    let log = capture(|| {
        let mut c = Counter::new();
        assert_eq!(c.add(2), 2);
        assert_eq!(c.own(7), 2);
        assert_eq!(c.own_if(7), 2);
        assert_eq!(LIMIT, 10);
    });
    assert_eq!(
        log.tree(),
        "new\n  INFO return=?Counter { n: 0 }\nadd{by=2}\n  INFO return=?2\npeek\npeek_if\n",
    );
}

trait Shape {
    fn area(&self) -> u32;
    fn name(&self) -> String {
        String::from("shape")
    }
}

#[derive(Debug)]
struct Square(u32);

#[instrument(level = "debug")]
impl Shape for Square {
    fn area(&self) -> u32 {
        self.0 * self.0
    }
}

/// # Safety
/// Nothing to uphold: only here to be implemented `unsafe`.
unsafe trait Raw {
    fn raw(&self) -> u8;
}

#[instrument(ret(level = "warn"))]
unsafe impl Raw for Square {
    fn raw(&self) -> u8 {
        self.0 as u8
    }
}

#[test]
fn trait_and_unsafe_impls() {
    let log = capture(|| {
        let s = Square(3);
        assert_eq!(s.area(), 9);
        // A provided method of the trait is not in the block.
        assert_eq!(s.name(), "shape");
        assert_eq!(s.raw(), 3);
    });
    assert_eq!(
        log.tree(),
        "area{self=?Square(3)}\nraw{self=?Square(3)}\n  WARN return=?3\n"
    );
    assert_eq!(log.span("area").level, Level::DEBUG);
}

struct Stack<T> {
    items: Vec<T>,
}

#[instrument(skip(self), fields(len = self.items.len()))]
impl<T> Stack<T>
where
    T: Debug + Clone,
{
    fn push(&mut self, item: T) {
        self.items.push(item);
    }

    fn top(&self) -> Option<T> {
        self.items.last().cloned()
    }
}

trait Describe {
    fn describe(&self, prefix: &str) -> String;
}

#[instrument(ret(Display), skip(self))]
impl<T: Debug> Describe for Stack<T> {
    fn describe(&self, prefix: &str) -> String {
        format!("{prefix}{:?}", self.items)
    }
}

#[test]
fn generic_impls() {
    let log = capture(|| {
        let mut s = Stack { items: vec![1u8] };
        s.push(2);
        assert_eq!(s.top(), Some(2));
        assert_eq!(s.describe("s="), "s=[1, 2]");
    });
    assert_eq!(
        log.tree(),
        "push{item=?2 len=1}\ntop{len=2}\ndescribe{prefix=s=}\n  INFO return=%s=[1, 2]\n",
    );
}

struct Fetcher {
    base: u32,
}

#[instrument(ret, skip(self))]
impl Fetcher {
    async fn fetch(&self, id: u32) -> u32 {
        event!(Level::INFO, "fetching");
        self.lookup(id).await + self.base
    }

    async fn lookup(&self, id: u32) -> u32 {
        id * 10
    }
}

#[test]
fn async_methods() {
    let f = Fetcher { base: 1 };
    // Nothing happens until the future runs.
    assert!(capture(|| drop(f.fetch(4))).is_empty());
    let log = capture(|| assert_eq!(block_on(f.fetch(4)), 41));
    assert_eq!(
        log.tree(),
        "fetch{id=4}\n  INFO fetching\n  lookup{id=4}\n    INFO return=?40\n  INFO return=?41\n",
    );
}

trait Store {
    fn get(&self, key: u32) -> BoxFuture<'_, Option<String>>;
    fn put(&self, key: u32) -> BoxFuture<'_, ()>;
}

trait Maker {
    fn make() -> BoxFuture<'static, u8>;
}

struct Memory {
    size: usize,
}

#[instrument(skip(self), fields(size = self.size), ret)]
impl Store for Memory {
    /// A boxed `async move` block.
    fn get(&self, key: u32) -> BoxFuture<'_, Option<String>> {
        Box::pin(async move { (key < 10).then(|| key.to_string()) })
    }

    /// An inner `async fn` whose `_self` is the receiver.
    fn put(&self, key: u32) -> BoxFuture<'_, ()> {
        async fn run(_self: &Memory, key: u32) {
            event!(Level::INFO, key, "stored");
        }
        Box::pin(run(self, key))
    }
}

/// `Self` cannot be named in an inner function: in the field it is the impl's type.
#[instrument(fields(ty = std::any::type_name::<Self>()))]
impl Maker for Memory {
    fn make() -> BoxFuture<'static, u8> {
        async fn run() -> u8 {
            7
        }
        Box::pin(run())
    }
}

#[test]
fn async_trait_shaped_methods() {
    let m = Memory { size: 10 };
    // Building the futures records nothing: the spans belong to the work.
    assert!(capture(|| drop((m.get(3), m.put(1), Memory::make()))).is_empty());
    let log = capture(|| {
        assert_eq!(block_on(m.get(3)).as_deref(), Some("3"));
        block_on(m.put(5));
        assert_eq!(block_on(Memory::make()), 7);
    });
    assert_eq!(
        log.tree(),
        "get{key=3 size=10}\n  INFO return=?Some(\"3\")\n\
         put{key=5 size=10}\n  INFO stored key=5\n  INFO return=?()\n\
         make{ty=instrument_impl_blocks::Memory}\n",
    );
}
