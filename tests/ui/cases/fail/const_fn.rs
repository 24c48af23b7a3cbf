// A `const fn` cannot create spans.
use logweave_attributes::instrument;

#[instrument]
const fn constant() -> u8 {
    1
}

#[instrument(skip_all)]
const unsafe fn constant_unsafe(a: u8) -> u8 {
    a
}

fn main() {}
