// On an impl block the options are the block's: a name in `skip` that no method has is one
// error, at the name, and an unrecognised token one warning, however many methods the block
// has. Denying `warnings` turns the warning into an error so that its text and position are
// checked here.
#![deny(warnings)]

use logweave_attributes::instrument;

#[derive(Debug)]
struct Point {
    x: u8,
}

#[instrument(skip(this), foo)]
impl Point {
    fn x(&self) -> u8 {
        self.x
    }

    fn moved(&self, by: u8) -> u8 {
        self.x + by
    }

    fn origin() -> Point {
        Point { x: 0 }
    }
}

#[derive(Debug)]
struct Line;

// `by` is a parameter of `stretch` alone: no error.
#[instrument(skip(by))]
impl Line {
    fn len(&self) -> u8 {
        1
    }

    fn stretch(&self, by: u8) -> u8 {
        by
    }
}

fn main() {
    let p = Point::origin();
    p.x();
    p.moved(1);
    Line.len();
    Line.stretch(2);
}
