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

// A word close to an option's name: the note says which one was probably meant.
#[instrument(skp(password))]
fn misspelt_skip(user: &str, password: &str) -> usize {
    user.len() + password.len()
}

#[instrument(feilds(n = 1), skipall)]
fn misspelt_fields_and_skip_all(a: u8) {}

fn main() {
    one_word();
    word_and_group();
    three_tokens();
    capitalised_keyword(1);
    misspelt_skip("ada", "hunter2");
    misspelt_fields_and_skip_all(1);
}
