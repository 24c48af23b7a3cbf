// Unrecognised argument tokens only warn: the function is instrumented with the options that
// were understood.
use logweave_attributes::instrument;

#[instrument(foo, level = "debug")]
fn one_word(n: u8) -> u8 {
    n
}

// `foo` and `=` are skipped, and the string literal names the span.
#[instrument(foo = "renamed")]
fn literal_after_unknown_tokens() {}

fn main() {
    let log = logweave::testing::capture(|| {
        assert_eq!(one_word(3), 3);
        literal_after_unknown_tokens();
    });
    assert_eq!(log.tree(), "one_word{n=3}\nrenamed\n");
    assert_eq!(log.span("one_word").level, logweave::Level::DEBUG);
}
