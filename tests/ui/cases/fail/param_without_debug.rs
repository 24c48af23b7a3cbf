// A parameter whose type cannot be recorded is reported once, at the parameter's name, so that
// the user can tell which one to `skip`.
use logweave_attributes::instrument;

struct Conn;

#[instrument]
fn query(conn: &Conn) {}

// Generic and foreign types: each parameter at fault has its own error.
#[instrument]
fn generic<T, U: std::fmt::Debug>(first: T, second: U, third: Vec<T>) {}

#[instrument]
async fn query_async(id: u8, conn: Conn) {}

// Destructured: each binding is recorded through `Debug`.
#[instrument]
fn pair((left, right): (Conn, u8)) {}

// Recorded as plain values by their names: a type that is no value after all is reported at
// the parameter's name too.
mod plain {
    use logweave_attributes::instrument;
    use std::num::Wrapping;

    #[derive(Debug)]
    pub struct NotAValue;

    #[derive(Debug)]
    pub struct String;

    #[instrument]
    pub fn wrapped(w: Wrapping<NotAValue>) {}

    #[instrument]
    pub fn own_string(name: String) {}
}

struct Pool;

impl Pool {
    // The receiver: at `&self`.
    #[instrument]
    fn get(&self) {}
}

fn main() {}
