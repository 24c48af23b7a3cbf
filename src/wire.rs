//! The byte form of token streams between this crate and the engine; the C++ side is
//! engine/src/entry/wire.h, which documents the format.
//!
//! In short: an input buffer is `"LWI1"`, flags, the span table's size and the two streams'
//! record counts (u32, little-endian), then the records; an output buffer is `"LWO1"`, a record
//! count, then the records. A record is a tag byte, a span (one LEB128 index, or two for a join
//! when the tag has bit 0x80; bit 0x40 makes it located: that position, resolved at the call
//! site) and the payload of its kind. An answer may stand for an input group as it came in by
//! one record of its own, whose span is the group's Open entry.

pub(crate) const INPUT_MAGIC: &[u8; 4] = b"LWI1";
pub(crate) const OUTPUT_MAGIC: &[u8; 4] = b"LWO1";

/// Input flag: the engine fails on purpose (exercises the internal-error path).
pub(crate) const FLAG_FAIL_FOR_TESTING: u8 = 0x01;
/// Switched off (the `enabled` feature is not on): the arguments are checked and the item
/// comes back as written.
pub(crate) const FLAG_CHECK_ONLY: u8 = 0x02;

pub(crate) const TAG_IDENT: u8 = 0;
pub(crate) const TAG_IDENT_RAW: u8 = 1;
pub(crate) const TAG_PUNCT_ALONE: u8 = 2;
pub(crate) const TAG_PUNCT_JOINT: u8 = 3;
pub(crate) const TAG_LITERAL: u8 = 4;
/// Plus the delimiter: 0 parenthesis, 1 brace, 2 bracket, 3 none.
pub(crate) const TAG_OPEN: u8 = 5;
pub(crate) const TAG_CLOSE: u8 = 9;
/// An identifier (raw) of a name outside ASCII: the answer's only. Every name the engine
/// answers is one the compiler accepts as an identifier.
pub(crate) const TAG_IDENT_UNICODE: u8 = 10;
pub(crate) const TAG_IDENT_RAW_UNICODE: u8 = 11;
/// The input group whose Open is the record's span entry, unchanged: the answer's only, and
/// no payload.
pub(crate) const TAG_UNCHANGED_GROUP: u8 = 12;
pub(crate) const TAG_JOINED_SPAN: u8 = 0x80;
pub(crate) const TAG_LOCATED_SPAN: u8 = 0x40;
const TAG_SPAN_BITS: u8 = TAG_JOINED_SPAN | TAG_LOCATED_SPAN;

/// The header of an input buffer takes 17 bytes: magic, flags and three counts.
pub(crate) const INPUT_HEADER_LEN: usize = 17;

/// A span on the wire: equal indices name one table entry, different ones a join. A located
/// span has that position and the call site's resolution.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub(crate) struct WireSpan {
    pub first: u32,
    pub last: u32,
    pub located: bool,
}

impl WireSpan {
    pub(crate) fn single(i: u32) -> Self {
        WireSpan {
            first: i,
            last: i,
            located: false,
        }
    }

    #[cfg(test)]
    pub(crate) fn join(first: u32, last: u32) -> Self {
        WireSpan {
            first,
            last,
            located: false,
        }
    }
}

/// Appends records to a buffer.
pub(crate) struct Writer {
    pub buf: Vec<u8>,
}

impl Writer {
    /// An input buffer with its header; the counts are filled in by [`Writer::finish_input`].
    pub(crate) fn input(flags: u8, capacity: usize) -> Self {
        let mut buf = Vec::with_capacity(capacity.max(INPUT_HEADER_LEN));
        buf.extend_from_slice(INPUT_MAGIC);
        buf.push(flags);
        buf.extend_from_slice(&[0; 12]);
        Writer { buf }
    }

    pub(crate) fn finish_input(mut self, span_count: u32, args: u32, item: u32) -> Vec<u8> {
        self.buf[5..9].copy_from_slice(&span_count.to_le_bytes());
        self.buf[9..13].copy_from_slice(&args.to_le_bytes());
        self.buf[13..17].copy_from_slice(&item.to_le_bytes());
        self.buf
    }

    pub(crate) fn varint(&mut self, mut v: u32) {
        while v >= 0x80 {
            self.buf.push((v as u8) | 0x80);
            v >>= 7;
        }
        self.buf.push(v as u8);
    }

    pub(crate) fn record(&mut self, tag: u8, span: WireSpan) {
        let tag = if span.located {
            tag | TAG_LOCATED_SPAN
        } else {
            tag
        };
        if span.first == span.last {
            self.buf.push(tag);
            self.varint(span.first);
        } else {
            self.buf.push(tag | TAG_JOINED_SPAN);
            self.varint(span.first);
            self.varint(span.last);
        }
    }

    pub(crate) fn text(&mut self, s: &str) {
        self.varint(u32::try_from(s.len()).expect("token text longer than 4 GiB"));
        self.buf.extend_from_slice(s.as_bytes());
    }

    /// Starts a text whose length is known only once it is written (through `fmt::Write`):
    /// answers where the text starts, for [`Writer::end_text`].
    pub(crate) fn begin_text(&mut self) -> usize {
        self.buf.push(0);
        self.buf.len()
    }

    /// Ends the text begun at `start`: its length, one byte for the usual short text, goes
    /// before it.
    pub(crate) fn end_text(&mut self, start: usize) {
        let n = u32::try_from(self.buf.len() - start).expect("token text longer than 4 GiB");
        if n < 0x80 {
            self.buf[start - 1] = n as u8;
            return;
        }
        let mut len = Writer { buf: Vec::new() };
        len.varint(n);
        self.buf.splice(start - 1..start, len.buf);
    }

    pub(crate) fn byte(&mut self, b: u8) {
        self.buf.push(b);
    }
}

impl std::fmt::Write for Writer {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        self.buf.extend_from_slice(s.as_bytes());
        Ok(())
    }
}

/// The LEB128 number at `buf[*p..]`, `*p` moved past it. (A plain loop: the macro is usually
/// built without optimisation, where iterator adapters cost a call per step.)
#[inline(always)]
fn varint_at(buf: &[u8], p: &mut usize) -> Result<u32, String> {
    let mut v: u32 = 0;
    let mut shift = 0;
    loop {
        if *p >= buf.len() {
            return Err(truncated(*p));
        }
        let b = buf[*p];
        *p += 1;
        if shift == 28 && b & 0xf0 != 0 {
            return Err(overlong(*p));
        }
        v |= u32::from(b & 0x7f) << shift;
        if b & 0x80 == 0 {
            return Ok(v);
        }
        // The fifth byte either ends the number or is rejected above.
        shift += 7;
    }
}

// What is wrong with an answer, described out of line: the reader's branches stay short.

#[cold]
#[inline(never)]
fn truncated(at: usize) -> String {
    format!("engine answer truncated at byte {at}")
}

#[cold]
#[inline(never)]
fn overlong(at: usize) -> String {
    format!("engine answer has an overlong number at byte {at}")
}

#[cold]
#[inline(never)]
fn bad_utf8(at: usize) -> String {
    format!("engine answer has invalid UTF-8 at byte {at}")
}

#[cold]
#[inline(never)]
fn unknown_tag(tag: u8, at: usize) -> String {
    format!("engine answer has unknown tag {tag} at byte {at}")
}

#[cold]
#[inline(never)]
fn located_call_site(at: usize) -> String {
    format!("engine answer has a located span at the call site at byte {at}")
}

/// One record read back from an output buffer.
#[derive(Debug, PartialEq, Eq)]
pub(crate) enum Record<'a> {
    Ident {
        name: &'a str,
        raw: bool,
        /// All ASCII (the tag says so).
        ascii: bool,
    },
    Punct {
        ch: char,
        joint: bool,
    },
    Literal(&'a str),
    /// 0 parenthesis, 1 brace, 2 bracket, 3 none.
    Open(u8),
    Close,
    /// The input group whose Open is the span's entry, as it came in.
    Unchanged,
}

/// Reads an output buffer; every read is bounds-checked.
pub(crate) struct Reader<'a> {
    buf: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    /// Checks the magic and answers the reader and the record count.
    pub(crate) fn output(buf: &'a [u8]) -> Result<(Self, u32), String> {
        let mut r = Reader { buf, pos: 0 };
        if r.take(4)? != OUTPUT_MAGIC {
            return Err("engine answer is not an output buffer".into());
        }
        let count = u32::from_le_bytes(r.take(4)?.try_into().unwrap());
        Ok((r, count))
    }

    /// Reads the records of `buf[start..]` (an input buffer's, which an answer names).
    pub(crate) fn within(buf: &'a [u8], start: usize) -> Self {
        Reader { buf, pos: start }
    }

    /// The read position.
    #[inline(always)]
    pub(crate) fn pos(&self) -> usize {
        self.pos
    }

    /// The bytes read since position `at`.
    #[inline(always)]
    pub(crate) fn since(&self, at: usize) -> &'a [u8] {
        &self.buf[at..self.pos]
    }

    pub(crate) fn at_end(&self) -> bool {
        self.pos == self.buf.len()
    }

    fn take(&mut self, n: usize) -> Result<&'a [u8], String> {
        if self.buf.len() - self.pos < n {
            return Err(truncated(self.pos));
        }
        let s = &self.buf[self.pos..self.pos + n];
        self.pos += n;
        Ok(s)
    }

    /// The next record and its span; every read is bounds-checked, and a record that is not
    /// well formed is an error that says what is wrong and where.
    ///
    /// One function of plain branches: the macro is usually built without optimisation, where
    /// every `?`, every helper and every `Option` method is a call, and this runs once per
    /// record. Indices below 128 and texts shorter than 128 bytes, one byte each on the wire,
    /// are read without the loop.
    #[inline(always)]
    #[allow(clippy::question_mark)]
    pub(crate) fn record(&mut self) -> Result<(Record<'a>, WireSpan), String> {
        let buf = self.buf;
        let len = buf.len();
        let at = self.pos;
        let mut p = at;
        if p >= len {
            return Err(truncated(p));
        }
        let tag = buf[p];
        p += 1;
        let first = if p < len && buf[p] < 0x80 {
            p += 1;
            u32::from(buf[p - 1])
        } else {
            match varint_at(buf, &mut p) {
                Ok(v) => v,
                Err(e) => return Err(e),
            }
        };
        let last = if tag & TAG_JOINED_SPAN == 0 {
            first
        } else {
            match varint_at(buf, &mut p) {
                Ok(v) => v,
                Err(e) => return Err(e),
            }
        };
        let located = tag & TAG_LOCATED_SPAN != 0;
        if located && first == 0 && last == 0 {
            return Err(located_call_site(at));
        }
        let kind = tag & !TAG_SPAN_BITS;
        let rec = match kind {
            TAG_IDENT | TAG_IDENT_RAW | TAG_LITERAL | TAG_IDENT_UNICODE | TAG_IDENT_RAW_UNICODE => {
                let n = if p < len && buf[p] < 0x80 {
                    p += 1;
                    buf[p - 1] as usize
                } else {
                    match varint_at(buf, &mut p) {
                        Ok(v) => v as usize,
                        Err(e) => return Err(e),
                    }
                };
                if n > len - p {
                    return Err(truncated(p));
                }
                let text = match std::str::from_utf8(&buf[p..p + n]) {
                    Ok(text) => text,
                    Err(_) => return Err(bad_utf8(p)),
                };
                p += n;
                if kind == TAG_LITERAL {
                    Record::Literal(text)
                } else {
                    Record::Ident {
                        name: text,
                        raw: kind == TAG_IDENT_RAW || kind == TAG_IDENT_RAW_UNICODE,
                        ascii: kind <= TAG_IDENT_RAW,
                    }
                }
            }
            TAG_PUNCT_ALONE | TAG_PUNCT_JOINT => {
                if p >= len {
                    return Err(truncated(p));
                }
                p += 1;
                Record::Punct {
                    ch: buf[p - 1] as char,
                    joint: kind == TAG_PUNCT_JOINT,
                }
            }
            TAG_OPEN..=8 => Record::Open(kind - TAG_OPEN),
            TAG_CLOSE => Record::Close,
            TAG_UNCHANGED_GROUP => Record::Unchanged,
            _ => return Err(unknown_tag(kind, at)),
        };
        self.pos = p;
        Ok((
            rec,
            WireSpan {
                first,
                last,
                located,
            },
        ))
    }
}

#[cfg(test)]
mod tests {
    //! The byte format against the engine itself, without compiler tokens (which exist only
    //! inside a macro call).
    use super::*;
    use crate::ffi;

    /// An input whose item holds one record of every kind; its records are written by hand.
    /// With `answer`, a name outside ASCII gets the tag only an answer has.
    fn sample(flags: u8, answer: bool) -> (Vec<u8>, Vec<(Record<'static>, WireSpan)>) {
        let expect = vec![
            (
                Record::Ident {
                    name: "fn",
                    raw: false,
                    ascii: true,
                },
                WireSpan::single(1),
            ),
            (
                Record::Ident {
                    name: "match",
                    raw: true,
                    ascii: true,
                },
                WireSpan::single(200),
            ),
            (Record::Open(0), WireSpan::single(300)),
            (
                Record::Punct {
                    ch: '\'',
                    joint: true,
                },
                WireSpan::single(20000),
            ),
            (
                Record::Ident {
                    name: "été",
                    raw: false,
                    ascii: !answer,
                },
                WireSpan::single(4),
            ),
            (Record::Close, WireSpan::single(5)),
            (Record::Open(3), WireSpan::join(6, 7)),
            (Record::Literal("b\"x\\\"\""), WireSpan::single(8)),
            (
                Record::Punct {
                    ch: ';',
                    joint: false,
                },
                WireSpan::single(0),
            ),
            (Record::Close, WireSpan::single(9)),
            (
                Record::Ident {
                    name: "located",
                    raw: false,
                    ascii: true,
                },
                WireSpan {
                    first: 10,
                    last: 10,
                    located: true,
                },
            ),
            (
                Record::Punct {
                    ch: '&',
                    joint: false,
                },
                WireSpan {
                    first: 11,
                    last: 300,
                    located: true,
                },
            ),
        ];
        let mut expect = expect;
        if answer {
            expect.push((Record::Unchanged, WireSpan::single(3)));
        }
        let mut w = Writer::input(flags, 64);
        for (rec, span) in &expect {
            match rec {
                Record::Ident { name, raw, ascii } => {
                    let tag = match (*raw, *ascii) {
                        (false, true) => TAG_IDENT,
                        (true, true) => TAG_IDENT_RAW,
                        (false, false) => TAG_IDENT_UNICODE,
                        (true, false) => TAG_IDENT_RAW_UNICODE,
                    };
                    w.record(tag, *span);
                    w.text(name);
                }
                Record::Punct { ch, joint } => {
                    w.record(
                        if *joint {
                            TAG_PUNCT_JOINT
                        } else {
                            TAG_PUNCT_ALONE
                        },
                        *span,
                    );
                    w.byte(*ch as u8);
                }
                Record::Literal(text) => {
                    w.record(TAG_LITERAL, *span);
                    w.text(text);
                }
                Record::Open(d) => w.record(TAG_OPEN + d, *span),
                Record::Close => w.record(TAG_CLOSE, *span),
                Record::Unchanged => w.record(TAG_UNCHANGED_GROUP, *span),
            }
        }
        (w.finish_input(20001, 0, expect.len() as u32), expect)
    }

    /// Every kind of record reaches the engine, and its answer (here: the error for an item
    /// that is no function) reads back whole, with spans from the input's table.
    #[test]
    fn engine_reads_every_record_and_answers() {
        let (input, _) = sample(0, false);
        let answer = ffi::expand(&input);
        let bytes = answer.result().expect("engine succeeds");
        let (mut r, count) = Reader::output(bytes).unwrap();
        let mut records = Vec::new();
        for _ in 0..count {
            records.push(r.record().unwrap());
        }
        assert!(r.at_end());
        assert_eq!(records.len(), 5, "one compile error: {records:?}");
        assert_eq!(
            records[0].0,
            Record::Ident {
                name: "compile_error",
                raw: false,
                ascii: true
            }
        );
        assert!(records.iter().all(|(_, span)| span.last < 20001));
    }

    #[test]
    fn forced_failure_is_an_error_message() {
        let (input, _) = sample(FLAG_FAIL_FOR_TESTING, false);
        let answer = ffi::expand(&input);
        assert_eq!(
            answer.result(),
            Err("exception: failure forced for testing".to_string())
        );
    }

    #[test]
    fn malformed_input_is_an_error_message() {
        let (mut input, _) = sample(0, false);
        input[5..9].copy_from_slice(&100u32.to_le_bytes()); // a table shorter than the indices
        let answer = ffi::expand(&input);
        let msg = answer.result().unwrap_err();
        assert!(msg.contains("span index outside the span table"), "{msg}");

        let answer = ffi::expand(&input[..3]);
        assert!(answer.result().unwrap_err().contains("not an input buffer"));
    }

    /// 100k nested groups cross the boundary both ways without recursion; they are no
    /// function, so the answer is one compile error.
    #[test]
    fn deep_nesting_through_the_engine() {
        const DEPTH: u32 = 100_000;
        let mut w = Writer::input(0, 8 * DEPTH as usize);
        for i in 0..DEPTH {
            w.record(TAG_OPEN + 2, WireSpan::single(i));
        }
        for i in 0..DEPTH {
            w.record(TAG_CLOSE, WireSpan::single(i));
        }
        let input = w.finish_input(DEPTH, 0, 2 * DEPTH);
        let answer = ffi::expand(&input);
        let (mut r, count) = Reader::output(answer.result().unwrap()).unwrap();
        assert_eq!(count, 5);
        for _ in 0..count {
            r.record().unwrap();
        }
        assert!(r.at_end());
    }

    /// Every truncation and every corruption of well-formed records reads as records or as an
    /// error, never a panic or a read past the buffer; a record cut short is an error, and the
    /// read position stays where the failed record starts.
    #[test]
    fn reader_survives_truncation_and_corruption() {
        let (input, expect) = sample(0, true);
        let records = &input[INPUT_HEADER_LEN..];
        for cut in 0..=records.len() {
            let mut r = Reader {
                buf: &records[..cut],
                pos: 0,
            };
            let mut read = 0;
            while !r.at_end() {
                let before = r.pos();
                match r.record() {
                    Ok(rec) => {
                        assert_eq!(rec, expect[read], "cut at {cut}");
                        read += 1;
                    }
                    Err(msg) => {
                        assert!(msg.contains("truncated"), "cut at {cut}: {msg}");
                        assert_eq!(r.pos(), before);
                        break;
                    }
                }
            }
            assert_eq!(read == expect.len(), cut == records.len(), "cut at {cut}");
        }
        for at in 0..records.len() {
            for byte in [
                0x00,
                0x7f,
                0x80,
                0xff,
                TAG_CLOSE,
                TAG_OPEN | TAG_JOINED_SPAN,
                TAG_PUNCT_ALONE | TAG_LOCATED_SPAN,
            ] {
                let mut b = records.to_vec();
                b[at] = byte;
                let mut r = Reader { buf: &b, pos: 0 };
                while !r.at_end() {
                    let before = r.pos();
                    match r.record() {
                        Ok(_) => assert!(r.pos() > before),
                        Err(_) => {
                            assert_eq!(r.pos(), before);
                            break;
                        }
                    }
                }
            }
        }
    }

    #[test]
    fn reader_rejects_bad_answers() {
        let cases: &[(&[u8], &str)] = &[
            (b"LWO", "truncated"),
            (b"LWI1\0\0\0\0", "not an output buffer"),
            (b"LWO1\x01\0\0\0\x0d\x00", "unknown tag"),
            (b"LWO1\x01\0\0\0\x00\x00\x05ab", "truncated"),
            (b"LWO1\x01\0\0\0\x00\x00\x01\xff", "invalid UTF-8"),
            (b"LWO1\x01\0\0\0\x02\xff\xff\xff\xff\x7f;", "overlong"),
            (b"LWO1\x01\0\0\0\x42\x00;", "located span at the call site"),
        ];
        for (bytes, expect) in cases {
            let err = Reader::output(bytes)
                .and_then(|(mut r, n)| (0..n).try_for_each(|_| r.record().map(drop)));
            let msg = err.unwrap_err();
            assert!(msg.contains(expect), "{bytes:?}: {msg}");
        }
    }
}
