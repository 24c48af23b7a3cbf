// A skipped name that is no parameter is reported at that name; the function is still
// emitted, so calling it gives no second error.
use logweave_attributes::instrument;

#[instrument(skip(c))]
fn misspelled(a: u8, b: u8) -> u8 {
    a + b
}

struct Point;

impl Point {
    #[instrument(skip(this))]
    fn method(&self) {}
}

fn main() {
    misspelled(1, 2);
    Point.method();
}
