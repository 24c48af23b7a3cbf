// Unrecognised argument tokens only warn: the function is instrumented with the options that
// were understood.
use logweave_attributes::instrument;

#[instrument(foo, level = "debug")]
fn one_word(n: u8) -> u8 {
    n
}

// `foo` takes its value along: the string literal is warned about too, and names no span.
#[instrument(foo = "renamed", level = "warn")]
fn literal_after_unknown_tokens() {}

fn main() {
    let log = logweave::testing::capture(|| {
        assert_eq!(one_word(3), 3);
        literal_after_unknown_tokens();
    });
    assert_eq!(log.tree(), "one_word{n=3}\nliteral_after_unknown_tokens\n");
    assert_eq!(log.span("one_word").level, logweave::Level::DEBUG);
    assert_eq!(
        log.span("literal_after_unknown_tokens").level,
        logweave::Level::WARN
    );
}
