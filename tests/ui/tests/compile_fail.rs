//! What the compiler says about misuse of `#[instrument]`, with the expected output checked
//! in next to each case (`cases/fail/*.stderr`), and cases that must compile and run despite
//! unusual input (`cases/pass`).
//!
//! To regenerate the expected output after a deliberate change: `TRYBUILD=overwrite
//! scripts/test-ui.sh`, then review the diff.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("cases/fail/*.rs");
    cases.pass("cases/pass/*.rs");
}
