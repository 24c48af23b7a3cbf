// `err` on a function that returns no `Result`: one error, at the declared return type.
use logweave_attributes::instrument;

#[instrument(err)]
fn option() -> Option<u32> {
    None
}

#[instrument(err, ret)]
fn plain() -> u32 {
    1
}

#[instrument(err)]
async fn option_async() -> Option<u32> {
    None
}

fn main() {}
