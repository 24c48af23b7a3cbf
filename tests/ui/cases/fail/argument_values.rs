// Expressions of the arguments whose type does not fit: the error is at the expression.
use logweave_attributes::instrument;

struct Opaque;

#[instrument(parent = 5)]
fn parent_not_a_span() {}

#[instrument(follows_from = 5)]
fn causes_not_iterable() {}

#[instrument(follows_from = [1, 2])]
fn causes_not_spans() {}

#[instrument(fields(v = vec![1, 2]))]
fn field_not_a_plain_value() {}

#[instrument(fields(v = ?Opaque, w = %Opaque))]
fn field_without_debug_or_display() {}

// A value of several tokens, borrowed whole: at the value (its first token on stable).
#[instrument(fields(range = 0..10))]
fn field_of_several_tokens() {}

struct Holder {
    inner: Opaque,
}

#[instrument(skip(h), fields(?h.inner))]
fn field_shorthand_without_debug(h: Holder) {}

// A reference to a type that is no plain value: the message of the type itself, with the
// value's place in the attribute and the parameter's type.
#[instrument(skip(c, m), fields(conn = c, conn_mut = m))]
fn field_reference_to_no_plain_value(c: &Opaque, m: &mut Opaque) {}

fn main() {}
