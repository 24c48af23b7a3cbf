// A word close to `skip` or `skip_all` is an error at the word, not a warning: the function
// would be instrumented without the skip, and record what it was meant to leave out.
use logweave_attributes::instrument;

#[instrument(skp(password))]
fn misspelt_skip(user: &str, password: &str) {}

#[instrument(Skip(password), ret)]
fn capitalised_skip(password: &str) {}

#[instrument(ret, skipall)]
fn misspelt_skip_all(password: &str) {}

#[instrument(foo = skips(password))]
fn after_an_unrecognised_word(password: &str) {}

fn main() {}
