//! The byte form of token streams between this crate and the engine; the C++ side is
//! engine/src/entry/wire.h, which documents the format.
//!
//! In short: an input buffer is `"LWI1"`, flags, the span table's size and the two streams'
//! record counts (u32, little-endian), then the records; an output buffer is `"LWO1"`, a record
//! count, then the records. A record is a tag byte, a span (one LEB128 index, or two for a join
//! when the tag has bit 0x80; bit 0x40 makes it located: that position, resolved at the call
//! site) and the payload of its kind.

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

/// The LEB128 number at `buf[*p..]`, as [`Reader::varint`] reads it; None where that fails.
#[inline(always)]
fn varint_at(buf: &[u8], p: &mut usize) -> Option<u32> {
    let mut v: u32 = 0;
    let mut shift = 0;
    loop {
        if *p >= buf.len() {
            return None;
        }
        let b = buf[*p];
        *p += 1;
        if shift == 28 && b & 0xf0 != 0 {
            return None;
        }
        v |= u32::from(b & 0x7f) << shift;
        if b & 0x80 == 0 {
            return Some(v);
        }
        shift += 7;
    }
}

/// One record read back from an output buffer.
#[derive(Debug, PartialEq, Eq)]
pub(crate) enum Record<'a> {
    Ident {
        name: &'a str,
        raw: bool,
    },
    Punct {
        ch: char,
        joint: bool,
    },
    Literal(&'a str),
    /// 0 parenthesis, 1 brace, 2 bracket, 3 none.
    Open(u8),
    Close,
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
            return Err(format!("engine answer truncated at byte {}", self.pos));
        }
        let s = &self.buf[self.pos..self.pos + n];
        self.pos += n;
        Ok(s)
    }

    /// One byte. (The readers are plain loops over bytes: the macro is usually built without
    /// optimisation, where iterator adapters cost a call per step.)
    fn byte(&mut self) -> Result<u8, String> {
        match self.buf.get(self.pos) {
            Some(&b) => {
                self.pos += 1;
                Ok(b)
            }
            None => Err(format!("engine answer truncated at byte {}", self.pos)),
        }
    }

    fn varint(&mut self) -> Result<u32, String> {
        let mut v: u32 = 0;
        let mut shift = 0;
        loop {
            let b = self.byte()?;
            if shift == 28 && b & 0xf0 != 0 {
                return Err(format!(
                    "engine answer has an overlong number at byte {}",
                    self.pos
                ));
            }
            v |= u32::from(b & 0x7f) << shift;
            if b & 0x80 == 0 {
                return Ok(v);
            }
            // The fifth byte either ends the number or is rejected above.
            shift += 7;
        }
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let n = self.varint()? as usize;
        let at = self.pos;
        let bytes = self.take(n)?;
        std::str::from_utf8(bytes)
            .map_err(|_| format!("engine answer has invalid UTF-8 at byte {at}"))
    }

    /// The next record and its span.
    #[inline(always)]
    pub(crate) fn record(&mut self) -> Result<(Record<'a>, WireSpan), String> {
        let at = self.pos;
        if let Some(r) = self.record_fast() {
            return Ok(r);
        }
        // Not a well-formed record: read again with the checks that say what is wrong.
        self.pos = at;
        self.record_checked()
    }

    /// [`Reader::record`] for a well-formed record, with the same result; None for anything
    /// else. One function of plain branches: the macro is usually built without optimisation,
    /// where every `?`, every helper and every `Option` method is a call, and a record costs
    /// hundreds of instructions through [`Reader::record_checked`]. Indices below 128 and texts
    /// shorter than 128 bytes, one byte each on the wire, are read without the loop.
    #[inline(always)]
    fn record_fast(&mut self) -> Option<(Record<'a>, WireSpan)> {
        let buf = self.buf;
        let len = buf.len();
        let mut p = self.pos;
        if len - p < 2 {
            return None;
        }
        let tag = buf[p];
        let first = if buf[p + 1] < 0x80 {
            p += 2;
            u32::from(buf[p - 1])
        } else {
            p += 1;
            varint_at(buf, &mut p)?
        };
        let last = if tag & TAG_JOINED_SPAN == 0 {
            first
        } else {
            varint_at(buf, &mut p)?
        };
        let kind = tag & !TAG_SPAN_BITS;
        let rec = match kind {
            TAG_IDENT | TAG_IDENT_RAW | TAG_LITERAL => {
                if p >= len {
                    return None;
                }
                let n = if buf[p] < 0x80 {
                    p += 1;
                    buf[p - 1] as usize
                } else {
                    match varint_at(buf, &mut p) {
                        Some(v) => v as usize,
                        None => return None,
                    }
                };
                if n > len - p {
                    return None;
                }
                let text = match std::str::from_utf8(&buf[p..p + n]) {
                    Ok(text) => text,
                    Err(_) => return None,
                };
                p += n;
                if kind == TAG_LITERAL {
                    Record::Literal(text)
                } else {
                    Record::Ident {
                        name: text,
                        raw: kind == TAG_IDENT_RAW,
                    }
                }
            }
            TAG_PUNCT_ALONE | TAG_PUNCT_JOINT => {
                if p >= len {
                    return None;
                }
                p += 1;
                Record::Punct {
                    ch: buf[p - 1] as char,
                    joint: kind == TAG_PUNCT_JOINT,
                }
            }
            TAG_OPEN..=8 => Record::Open(kind - TAG_OPEN),
            TAG_CLOSE => Record::Close,
            _ => return None,
        };
        let located = tag & TAG_LOCATED_SPAN != 0;
        if located && first == 0 && last == 0 {
            return None;
        }
        self.pos = p;
        Some((
            rec,
            WireSpan {
                first,
                last,
                located,
            },
        ))
    }

    /// [`Reader::record`], each failure described.
    fn record_checked(&mut self) -> Result<(Record<'a>, WireSpan), String> {
        let at = self.pos;
        let tag = self.byte()?;
        let first = self.varint()?;
        let last = if tag & TAG_JOINED_SPAN != 0 {
            self.varint()?
        } else {
            first
        };
        let located = tag & TAG_LOCATED_SPAN != 0;
        if located && first == 0 && last == 0 {
            return Err(format!(
                "engine answer has a located span at the call site at byte {at}"
            ));
        }
        let span = WireSpan {
            first,
            last,
            located,
        };
        let kind = tag & !TAG_SPAN_BITS;
        let rec = match kind {
            TAG_IDENT | TAG_IDENT_RAW => Record::Ident {
                name: self.text()?,
                raw: kind == TAG_IDENT_RAW,
            },
            TAG_PUNCT_ALONE | TAG_PUNCT_JOINT => Record::Punct {
                ch: char::from(self.byte()?),
                joint: kind == TAG_PUNCT_JOINT,
            },
            TAG_LITERAL => Record::Literal(self.text()?),
            t @ TAG_OPEN..=8 => Record::Open(t - TAG_OPEN),
            TAG_CLOSE => Record::Close,
            t => return Err(format!("engine answer has unknown tag {t} at byte {at}")),
        };
        Ok((rec, span))
    }
}

#[cfg(test)]
mod tests {
    //! The byte format against the engine itself, without compiler tokens (which exist only
    //! inside a macro call).
    use super::*;
    use crate::ffi;

    /// An input whose item holds one record of every kind; its records are written by hand.
    fn sample(flags: u8) -> (Vec<u8>, Vec<(Record<'static>, WireSpan)>) {
        let expect = vec![
            (
                Record::Ident {
                    name: "fn",
                    raw: false,
                },
                WireSpan::single(1),
            ),
            (
                Record::Ident {
                    name: "match",
                    raw: true,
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
        let mut w = Writer::input(flags, 64);
        for (rec, span) in &expect {
            match rec {
                Record::Ident { name, raw } => {
                    w.record(if *raw { TAG_IDENT_RAW } else { TAG_IDENT }, *span);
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
            }
        }
        (w.finish_input(20001, 0, expect.len() as u32), expect)
    }

    /// Every kind of record reaches the engine, and its answer (here: the error for an item
    /// that is no function) reads back whole, with spans from the input's table.
    #[test]
    fn engine_reads_every_record_and_answers() {
        let (input, _) = sample(0);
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
                raw: false
            }
        );
        assert!(records.iter().all(|(_, span)| span.last < 20001));
    }

    #[test]
    fn forced_failure_is_an_error_message() {
        let (input, _) = sample(FLAG_FAIL_FOR_TESTING);
        let answer = ffi::expand(&input);
        assert_eq!(
            answer.result(),
            Err("exception: failure forced for testing".to_string())
        );
    }

    #[test]
    fn malformed_input_is_an_error_message() {
        let (mut input, _) = sample(0);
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

    /// The fast reading of a record gives what the checked reading gives, record for record,
    /// on every record kind and on every truncation and corruption of them.
    #[test]
    fn fast_and_checked_reads_agree() {
        let (input, _) = sample(0);
        let records = &input[INPUT_HEADER_LEN..];
        let mut bufs: Vec<Vec<u8>> = Vec::new();
        for cut in 0..=records.len() {
            bufs.push(records[..cut].to_vec());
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
                bufs.push(b);
            }
        }
        for b in &bufs {
            let (mut fast, mut checked) = (Reader { buf: b, pos: 0 }, Reader { buf: b, pos: 0 });
            loop {
                let (f, c) = (fast.record(), checked.record_checked());
                assert_eq!(f, c, "{b:?} at {}", checked.pos);
                assert_eq!(fast.pos, checked.pos);
                if c.is_err() || checked.at_end() {
                    break;
                }
            }
        }
    }

    #[test]
    fn reader_rejects_bad_answers() {
        let cases: &[(&[u8], &str)] = &[
            (b"LWO", "truncated"),
            (b"LWI1\0\0\0\0", "not an output buffer"),
            (b"LWO1\x01\0\0\0\x0a\x00", "unknown tag"),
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
