// Type errors in the body are reported at the user's tokens, against the declared return
// type.
use logweave_attributes::instrument;

#[instrument]
fn wrong_value() -> u8 {
    "one"
}

#[instrument(ret)]
fn wrong_early_return(n: u8) -> u8 {
    if n == 0 {
        return "zero";
    }
    n
}

#[instrument]
async fn wrong_async_value() -> u8 {
    "one"
}

fn main() {}
