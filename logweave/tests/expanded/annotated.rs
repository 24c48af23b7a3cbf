// The instrumented functions whose expansion `expanded.rs` runs against the test collector.
// `expansion.rs` beside this file is what `logweave-expand --raw` makes of it, formatted by
// rustfmt; `scripts/test-cli.sh` checks that it still is (`LW_UPDATE_GOLDEN=1` rewrites it).
// The names these functions use (`Span`, `yield_once`, `Account`, `Service`, the consts) are
// those of `expanded.rs`, which includes the expansion. Plain comments only: the expansion
// keeps no comments, and a doc comment would become an attribute.

#[instrument]
fn plain(a: u8, b: Vec<u8>) -> usize {
    ::logweave::event!(::logweave::Level::DEBUG, "inside");
    b.len() + a as usize
}

#[instrument]
fn no_params() {}

#[instrument(ret)]
fn ret_only(a: u8) -> u8 {
    if a > 10 {
        return 0;
    }
    a * 2
}

#[instrument(err)]
fn err_only(a: u8) -> Result<u8, String> {
    if a == 0 {
        return Err(String::from("zero"));
    }
    Ok(a)
}

#[instrument(target = "app", level = "debug", err(Debug), ret(Display, level = "warn"))]
fn both(a: u8) -> Result<u8, String> {
    if a == 0 {
        Err(String::from("zero"))
    } else {
        Ok(a + 1)
    }
}

impl Account {
    // `amount` is replaced by the custom field of that name, and so is `note`; `self` is
    // recorded as a parameter; `parent` and `causes` are skipped.
    #[instrument(name = SPAN_NAME, parent = parent, follows_from = causes, skip(parent, causes),
        fields(owner = %self.owner, self.balance = self.balance, type = "deposit", r#fn = 1,
               ?amount, %note, a.b.c = 1, later = ::logweave::field::Empty, { FIELD_NAME } = ?amount,
               amount = ?amount))]
    fn deposit(
        &mut self,
        amount: i64,
        note: &str,
        parent: Option<logweave::Id>,
        causes: &[Span],
    ) -> i64 {
        self.balance += amount;
        Span::current().record("later", self.balance);
        self.balance
    }
}

#[instrument(err)]
async fn async_err(a: u8) -> Result<u8, String> {
    yield_once().await;
    if a == 0 {
        return Err(String::from("zero"));
    }
    Ok(a)
}

#[instrument(ret)]
async fn async_ret(a: &str) -> usize {
    yield_once().await;
    a.len()
}

#[instrument(level = "warn", err, ret, follows_from = causes, skip(causes))]
async fn async_both(a: u8, causes: [Option<logweave::Id>; 2]) -> Result<(), u8> {
    yield_once().await;
    if a == 0 {
        Ok(())
    } else {
        Err(a)
    }
}

#[instrument(level = "debug", fields(id = ::logweave::field::Empty))]
async fn async_plain(v: Vec<u8>) -> u8 {
    Span::current().record("id", 9u8);
    yield_once().await;
    ::logweave::event!(::logweave::Level::DEBUG, "sum ready");
    v.iter().sum()
}

impl Service {
    // The async-trait shape with a boxed async block: the span goes on the inner future, and
    // the custom field `?self` replaces the receiver's own field.
    #[instrument(fields(?self, service = self.name))]
    fn call(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        Box::pin(async move {
            yield_once().await;
            n + 1
        })
    }

    // The inner-function shape: the receiver became `_self`, recorded under the name `self`,
    // and `self.name` in a custom field reads `_self.name`.
    #[instrument(fields(service = self.name))]
    fn call_inner(&self, n: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        async fn inner(_self: &Service, n: u32) -> u32 {
            yield_once().await;
            n * 2
        }
        Box::pin(inner(self, n))
    }
}
