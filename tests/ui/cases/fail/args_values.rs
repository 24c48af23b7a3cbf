// Bad values of the simple options.
use logweave_attributes::instrument;

// At the end of the list the bad level is reported at the attribute itself.
#[instrument(level = "loud")]
fn unknown_level_last() {}

// Otherwise on the token after the literal.
#[instrument(level = "loud", skip_all)]
fn unknown_level_then_more() {}

#[instrument(level = 6, skip_all)]
fn level_number_out_of_range() {}

#[instrument(level = 3.0)]
fn level_float() {}

#[instrument(name = fn)]
fn name_keyword() {}

#[instrument(name "x")]
fn name_without_equals() {}

#[instrument(parent = , skip_all)]
fn parent_without_expression() {}

fn main() {}
