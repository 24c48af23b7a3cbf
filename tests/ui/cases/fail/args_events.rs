// Bad contents of `err(...)` and `ret(...)`.
use logweave_attributes::instrument;

#[instrument(err(Loud))]
fn unknown_mode() -> Result<(), String> {
    Ok(())
}

// Mode words are case-sensitive, unlike level names.
#[instrument(err(debug))]
fn lower_case_mode() -> Result<(), String> {
    Ok(())
}

#[instrument(err(Debug, Display))]
fn two_modes() -> Result<(), String> {
    Ok(())
}

#[instrument(ret(level = "warn", level = "info"))]
fn two_levels() -> u8 {
    1
}

#[instrument(ret(1))]
fn literal_argument() -> u8 {
    1
}

fn main() {}
