// A body that does not parse is left to the compiler, which reports the error at its own line;
// the function stays defined, so its callers give no second error.
use logweave_attributes::instrument;

#[instrument(ret)]
fn broken(n: u8) -> u8 {
    let doubled = n * ;
    doubled
}

fn main() {
    assert_eq!(broken(1), 2);
}
