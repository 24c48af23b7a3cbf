//! Writing JSON by hand: strings escaped so that any parser reads them back.

use std::fmt::Write;

/// Appends `text` as a JSON string, quotes included.
///
/// Quotes, backslashes and control characters are escaped, as are `<`, `>`
/// and `&` (as `\u003c` and so on), so that the same text can sit inside an
/// HTML `<script>` element, and U+2028/U+2029, which some script parsers
/// take for line ends. Everything else, non-ASCII included, is written as
/// it is: the file is UTF-8.
pub(crate) fn string(out: &mut String, text: &str) {
    out.push('"');
    for c in text.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if (c as u32) < 0x20
                || matches!(c, '<' | '>' | '&' | '\u{7f}' | '\u{2028}' | '\u{2029}') =>
            {
                let _ = write!(out, "\\u{:04x}", c as u32);
            }
            c => out.push(c),
        }
    }
    out.push('"');
}

/// Appends a time in microseconds with nanosecond precision (`12.345`):
/// the unit of the trace format's `ts` and `dur`.
pub(crate) fn micros(out: &mut String, nanos: u64) {
    let _ = write!(out, "{}.{:03}", nanos / 1_000, nanos % 1_000);
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn strings_are_escaped() {
        let cases: &[(&str, &str)] = &[
            ("plain", r#""plain""#),
            ("say \"hi\"", r#""say \"hi\"""#),
            ("a\\b", r#""a\\b""#),
            ("line\nnext\r\ttab", r#""line\nnext\r\ttab""#),
            ("\u{0}\u{1f}\u{7f}", r#""\u0000\u001f\u007f""#),
            ("</script>", r#""\u003c/script\u003e""#),
            ("a&b", r#""a\u0026b""#),
            ("é ✓ 🦀", "\"é ✓ 🦀\""),
            ("\u{2028}\u{2029}", r#""\u2028\u2029""#),
        ];
        for (text, want) in cases {
            let mut out = String::new();
            string(&mut out, text);
            assert_eq!(out, *want, "for {text:?}");
        }
    }

    #[test]
    fn micros_keep_nanoseconds() {
        for (nanos, want) in [
            (0, "0.000"),
            (999, "0.999"),
            (1_000, "1.000"),
            (12_345_678, "12345.678"),
        ] {
            let mut out = String::new();
            micros(&mut out, nanos);
            assert_eq!(out, want);
        }
    }
}
