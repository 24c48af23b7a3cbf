// `ret` and `err` on types that cannot be formatted so: the error is at the declared return
// type.
use logweave_attributes::instrument;

struct Opaque;

#[instrument(ret)]
fn ret_without_debug() -> Opaque {
    Opaque
}

#[instrument(ret(Display))]
fn ret_display_of_a_tuple() -> (u8, u8) {
    (1, 2)
}

#[instrument(err(Debug))]
fn err_without_debug() -> Result<u8, Opaque> {
    Ok(1)
}

#[derive(Debug)]
struct NoDisplay;

#[instrument(err)]
fn err_without_display() -> Result<u8, NoDisplay> {
    Ok(1)
}

#[instrument(ret)]
async fn async_ret_without_debug() -> Opaque {
    Opaque
}

// A method in the shape the async-trait library writes: at the declared return type.
struct Service;

impl Service {
    #[instrument(skip(self), ret)]
    fn call(&self) -> std::pin::Pin<Box<dyn std::future::Future<Output = Opaque> + Send + '_>> {
        Box::pin(async move { Opaque })
    }
}

fn main() {}
