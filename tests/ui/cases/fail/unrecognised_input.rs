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

// A word followed by `=` takes its value along: the string is warned about, not read as the
// span's name.
#[instrument(levl = "debug", targt = "app::db")]
fn misspelt_with_values() {}

// A word close to an option's name: the note says which one was probably meant.
#[instrument(feilds(n = 1))]
fn misspelt_fields(a: u8) {}

fn main() {
    one_word();
    word_and_group();
    three_tokens();
    misspelt_with_values();
    misspelt_fields(1);
}
