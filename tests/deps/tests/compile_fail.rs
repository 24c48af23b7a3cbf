//! Compile errors of `#[instrument]` inside `#[async_trait]` impls, with the expected output
//! checked in (`cases/fail/*.stderr`). Regenerate with `TRYBUILD=overwrite scripts/test-ui.sh`.

#[test]
fn ui() {
    trybuild::TestCases::new().compile_fail("cases/fail/*.rs");
}
