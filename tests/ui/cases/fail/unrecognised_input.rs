// Unrecognised argument tokens are warnings, one per token tree, at the token. Denying
// `warnings` (`deprecated` alone is not enough: the generated block sets it to `warn`) turns
// them into errors so that their text and positions are checked here.
#![deny(warnings)]

use logweave_attributes::instrument;

#[instrument(foo)]
fn one_word() {}

#[instrument(foo(bar), name = "kept")]
fn word_and_group() {}

#[instrument(foo = 1)]
fn three_tokens() {}

#[instrument(Skip(a))]
fn capitalised_keyword(a: u8) {}

fn main() {
    one_word();
    word_and_group();
    three_tokens();
    capitalised_keyword(1);
}
