// Bad contents of `skip(...)` and `fields(...)`.
use logweave_attributes::instrument;

#[instrument(skip(1))]
fn skip_literal(a: u8) {}

#[instrument(skip(a, b, a))]
fn skip_same_twice(a: u8, b: u8) {}

#[instrument(skip[a])]
fn skip_brackets(a: u8) {}

#[instrument(fields(a b))]
fn fields_without_comma() {}

#[instrument(fields(a.))]
fn fields_dangling_dot() {}

fn main() {}
