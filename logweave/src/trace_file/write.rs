//! The trace file's text: a Trace Event Format document, or the timeline
//! page with that document inside.

use std::fmt::Write;

use super::json;
use super::timeline::Timeline;
use crate::field::{Field, Recorded};
use crate::span::Id;
use crate::Metadata;

/// The page the `.html` form fills in; the document replaces the marker.
const PAGE: &str = include_str!("timeline.html");
const PAGE_MARKER: &str = "/*TRACE*/null";

/// The timeline as a JSON object with `traceEvents`: a metadata event per
/// thread (its name), a complete event (`"ph": "X"`) per entered stretch of a
/// span, an instant event (`"ph": "i"`) per event. Besides the standard
/// keys, span stretches carry `level`, `span` and `parent` (span numbers) and
/// instants `level` and `parent`, which viewers ignore.
pub(crate) fn document(timeline: &Timeline, pid: u32, process: &str) -> String {
    let mut out =
        String::with_capacity(128 + 160 * (timeline.stretches.len() + timeline.instants.len()));
    out.push_str("{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n");
    let _ = write!(
        out,
        "{{\"ph\":\"M\",\"pid\":{pid},\"tid\":0,\"name\":\"process_name\",\"args\":{{\"name\":"
    );
    json::string(&mut out, process);
    out.push_str("}}");
    for (tid, name) in &timeline.threads {
        let _ = write!(out, ",\n{{\"ph\":\"M\",\"pid\":{pid},\"tid\":{tid},\"name\":\"thread_name\",\"args\":{{\"name\":");
        match name {
            Some(name) => json::string(&mut out, name),
            None => json::string(&mut out, &format!("thread {tid}")),
        }
        out.push_str("}}");
        let _ = write!(out, ",\n{{\"ph\":\"M\",\"pid\":{pid},\"tid\":{tid},\"name\":\"thread_sort_index\",\"args\":{{\"sort_index\":{tid}}}}}");
    }
    // Earlier first, and the longer of two that start together first, so
    // that a parent comes before its children.
    let mut stretches: Vec<_> = timeline.stretches.iter().collect();
    stretches.sort_by_key(|s| (s.start, std::cmp::Reverse(s.end), s.tid));
    for stretch in stretches {
        let span = match timeline.spans.get(&stretch.span) {
            Some(span) => span,
            None => continue,
        };
        let _ = write!(
            out,
            ",\n{{\"ph\":\"X\",\"pid\":{pid},\"tid\":{},\"ts\":",
            stretch.tid
        );
        json::micros(&mut out, stretch.start);
        out.push_str(",\"dur\":");
        json::micros(&mut out, stretch.end.saturating_sub(stretch.start));
        named(&mut out, span.metadata.name(), &span.metadata);
        let _ = write!(out, ",\"span\":{}", stretch.span.into_u64());
        parent_and_args(&mut out, span.parent, &span.fields);
    }
    let mut instants: Vec<_> = timeline.instants.iter().collect();
    instants.sort_by_key(|i| (i.at, i.tid));
    for instant in instants {
        let _ = write!(
            out,
            ",\n{{\"ph\":\"i\",\"s\":\"t\",\"pid\":{pid},\"tid\":{},\"ts\":",
            instant.tid
        );
        json::micros(&mut out, instant.at);
        let name = instant.message.as_deref();
        named(
            &mut out,
            name.unwrap_or_else(|| instant.metadata.name()),
            &instant.metadata,
        );
        parent_and_args(&mut out, instant.parent, &instant.fields);
    }
    out.push_str("\n]}\n");
    out
}

/// The timeline page, with `document` inside it.
pub(crate) fn page(document: &str) -> String {
    // The document's strings escape `<`, so it cannot end the script element.
    PAGE.replacen(PAGE_MARKER, document.trim_end(), 1)
}

/// An event's `name`, `cat` (the target) and `level`.
fn named(out: &mut String, name: &str, metadata: &Metadata) {
    out.push_str(",\"name\":");
    json::string(out, name);
    out.push_str(",\"cat\":");
    json::string(out, metadata.target());
    out.push_str(",\"level\":");
    json::string(out, metadata.level().as_str());
}

/// An event's `parent` (a span number or `null`) and its `args`, the fields; ends the event.
fn parent_and_args(out: &mut String, parent: Option<Id>, args: &[Field]) {
    match parent {
        Some(id) => {
            let _ = write!(out, ",\"parent\":{}", id.into_u64());
        }
        None => out.push_str(",\"parent\":null"),
    }
    out.push_str(",\"args\":");
    fields(out, args);
    out.push('}');
}

/// The fields as an object: numbers and booleans recorded as plain values as
/// JSON numbers and booleans, every other value as its text, an empty field
/// as `null`. A name given twice keeps its last value.
fn fields(out: &mut String, fields: &[Field]) {
    out.push('{');
    let mut first = true;
    for (i, field) in fields.iter().enumerate() {
        if fields[i + 1..]
            .iter()
            .any(|later| later.name() == field.name())
        {
            continue;
        }
        if !first {
            out.push(',');
        }
        first = false;
        json::string(out, field.name());
        out.push(':');
        let value = field.value();
        match value.recorded() {
            Recorded::Empty => out.push_str("null"),
            Recorded::Value if !value.is_string() && is_json_scalar(value.text()) => {
                out.push_str(value.text())
            }
            _ => json::string(out, value.text()),
        }
    }
    out.push('}');
}

/// Whether `text` is a JSON number or boolean as it stands (`12`, `-1.5`,
/// `2e10`, `true`), which Rust's `Display` of numbers gives except for
/// `NaN` and `inf`.
fn is_json_scalar(text: &str) -> bool {
    if text == "true" || text == "false" {
        return true;
    }
    let b = text.as_bytes();
    let mut i = 0;
    if b.get(i) == Some(&b'-') {
        i += 1;
    }
    let digits = |i: &mut usize| {
        let start = *i;
        while matches!(b.get(*i), Some(c) if c.is_ascii_digit()) {
            *i += 1;
        }
        *i > start
    };
    match b.get(i) {
        Some(b'0') => i += 1,
        Some(b'1'..=b'9') => {
            digits(&mut i);
        }
        _ => return false,
    }
    if b.get(i) == Some(&b'.') {
        i += 1;
        if !digits(&mut i) {
            return false;
        }
    }
    if matches!(b.get(i), Some(b'e' | b'E')) {
        i += 1;
        if matches!(b.get(i), Some(b'+' | b'-')) {
            i += 1;
        }
        if !digits(&mut i) {
            return false;
        }
    }
    i == b.len()
}

#[cfg(test)]
mod tests {
    use super::is_json_scalar;

    #[test]
    fn json_scalars() {
        let cases = [
            ("0", true),
            ("42", true),
            ("-7", true),
            ("1.5", true),
            ("-0.25", true),
            ("1e10", true),
            ("2.5E-3", true),
            ("true", true),
            ("false", true),
            ("NaN", false),
            ("inf", false),
            ("-inf", false),
            ("01", false),
            ("1.", false),
            (".5", false),
            ("+1", false),
            ("1e", false),
            ("", false),
            ("-", false),
            ("0x10", false),
            ("'a'", false),
        ];
        for (text, want) in cases {
            assert_eq!(is_json_scalar(text), want, "{text:?}");
        }
    }
}
