// Options that may be given once: the second one is reported at its keyword (or literal), and
// the function is not emitted.
use logweave_attributes::instrument;

#[instrument(name = "a", name = "b")]
fn name_twice() {}

#[instrument(name = "a", "b")]
fn name_then_literal() {}

#[instrument(target = "a", target = "b")]
fn target_twice() {}

#[instrument(level = "info", err(level = "warn"), level = "warn")]
fn level_twice() {}

#[instrument(parent = None, follows_from = None::<logweave::Id>, parent = None)]
fn parent_twice() {}

#[instrument(skip(a), skip(b))]
fn skip_twice(a: u8, b: u8) {}

#[instrument(skip_all, skip(a))]
fn skip_after_skip_all(a: u8) {}

#[instrument(skip(a), skip_all)]
fn skip_all_after_skip(a: u8) {}

#[instrument(fields(a = 1), fields(b = 2))]
fn fields_twice() {}

fn main() {}
