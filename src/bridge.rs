//! Compiler tokens to the wire form and back.
//!
//! Both directions walk the trees with explicit stacks, never by recursion, so the depth of
//! nesting is bounded by memory alone. The compiler's spans stay here in a [`SpanTable`]; the
//! engine sees their indices.
//!
//! A group that the engine hands back unchanged (the same delimiters around the same records,
//! byte for byte) is answered with the compiler's own group, and an input group's whole content
//! standing anywhere in the answer with the compiler's own stream of it. A group made by a
//! macro, even of the compiler's own trees, loses what the compiler knows about an invisible
//! group from `macro_rules!` (`$e` in `$e * 2` stays one operand only in the compiler's own
//! stream) and cannot carry separate spans for its two delimiters.

use std::str::FromStr;

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

use crate::ffi;
use crate::wire::{self, Reader, Record, WireSpan, Writer};

/// Runs the engine on one attribute call.
pub(crate) fn expand(args: TokenStream, item: TokenStream) -> TokenStream {
    let original = item.clone();
    let mut flags = 0;
    if cfg!(lw_force_internal_error) {
        flags |= wire::FLAG_FAIL_FOR_TESTING;
    }
    if !cfg!(feature = "enabled") {
        flags |= wire::FLAG_CHECK_ONLY;
    }
    let (input, table) = encode(args, item, flags);
    let answer = ffi::expand(&input);
    match answer
        .result()
        .and_then(|bytes| decode(bytes, &table, &input))
    {
        Ok(out) => out,
        Err(msg) => internal_error(&msg, original),
    }
}

/// `compile_error! { "logweave_attributes: internal error: ..." }` and then the item as it
/// came in, so that the rest of the program still sees the function. The macro is named
/// without a path: `::core::...` would not resolve in an edition-2015 crate.
fn internal_error(msg: &str, item: TokenStream) -> TokenStream {
    let text = format!("logweave_attributes: internal error: {msg}");
    let mut out: Vec<TokenTree> = vec![
        TokenTree::Ident(Ident::new("compile_error", Span::call_site())),
        TokenTree::Punct(Punct::new('!', Spacing::Alone)),
        TokenTree::Group(Group::new(
            Delimiter::Brace,
            TokenStream::from(TokenTree::Literal(Literal::string(&text))),
        )),
    ];
    out.extend(item);
    out.into_iter().collect()
}

/// The spans the engine refers to, one per input token in the order written. Entry 0 is the
/// call site.
pub(crate) struct SpanTable {
    spans: Vec<Span>,
    /// For each entry, where its record starts in the input buffer.
    offsets: Vec<usize>,
    /// Every input group, ordered by `open` (groups are numbered as they open).
    groups: Vec<InputGroup>,
}

struct InputGroup {
    open: u32,
    close: u32,
    original: Group,
    /// False when a record of its own content does not stand for one tree of `original` (a
    /// negative literal, sent as two records).
    reusable: bool,
}

impl SpanTable {
    fn add(&mut self, span: Span, offset: usize) -> u32 {
        let i = u32::try_from(self.spans.len()).expect("more than 2^32 tokens");
        self.spans.push(span);
        self.offsets.push(offset);
        i
    }

    /// The reusable input group whose open delimiter is entry `open`.
    fn group_at(&self, open: u32) -> Option<usize> {
        let at = self.groups.binary_search_by_key(&open, |g| g.open).ok()?;
        self.groups[at].reusable.then_some(at)
    }

    /// The first `n` trees of input group `g`.
    fn prefix(&self, g: usize, n: usize) -> Vec<TokenTree> {
        self.groups[g]
            .original
            .stream()
            .into_iter()
            .take(n)
            .collect()
    }

    /// Whether `record` is, byte for byte, the input record of entry `i`.
    fn same_record(&self, i: u32, record: &[u8], input: &[u8]) -> bool {
        let Some(&at) = self.offsets.get(i as usize) else {
            return false;
        };
        input.get(at..at.saturating_add(record.len())) == Some(record)
    }

    fn get(&self, i: u32) -> Result<Span, String> {
        self.spans
            .get(i as usize)
            .copied()
            .ok_or_else(|| format!("engine answer refers to span {i} of {}", self.spans.len()))
    }

    /// The compiler span of a wire span; a located one has the position of its entries and
    /// the call site's resolution.
    fn resolve(&self, s: WireSpan) -> Result<Span, String> {
        let first = self.get(s.first)?;
        let position = if s.first == s.last {
            first
        } else {
            join(first, self.get(s.last)?)
        };
        Ok(if s.located {
            Span::call_site().located_at(position)
        } else {
            position
        })
    }

    /// The span of a group made anew: the input group's whole span when both delimiters are
    /// that group's, else the join of the two.
    fn group(&self, open: WireSpan, close: WireSpan) -> Result<Span, String> {
        if open == WireSpan::single(open.first) && close == WireSpan::single(close.first) {
            if let Ok(at) = self.groups.binary_search_by_key(&open.first, |g| g.open) {
                let g = &self.groups[at];
                if g.close == close.first {
                    return Ok(g.original.span());
                }
            }
        }
        Ok(join(self.resolve(open)?, self.resolve(close)?))
    }
}

#[cfg(lw_span_join)]
fn join(a: Span, b: Span) -> Span {
    a.join(b).unwrap_or(a)
}

#[cfg(not(lw_span_join))]
fn join(a: Span, _b: Span) -> Span {
    a
}

/// The input buffer for the two streams, and the table of their spans.
fn encode(args: TokenStream, item: TokenStream, flags: u8) -> (Vec<u8>, SpanTable) {
    let mut enc = Encoder {
        w: Writer::input(flags, 4096),
        table: SpanTable {
            spans: vec![Span::call_site()],
            offsets: vec![usize::MAX],
            groups: Vec::new(),
        },
        records: 0,
    };
    let nargs = enc.stream(args);
    let nitem = enc.stream(item);
    let span_count = u32::try_from(enc.table.spans.len()).expect("more than 2^32 tokens");
    (enc.w.finish_input(span_count, nargs, nitem), enc.table)
}

struct Encoder {
    w: Writer,
    table: SpanTable,
    records: u32,
}

struct Level {
    trees: token_stream::IntoIter,
    /// For a group: its close delimiter's span and its index in `SpanTable::groups`.
    close: Option<(Span, usize)>,
}

impl Encoder {
    fn record(&mut self, tag: u8, span: Span) -> u32 {
        let i = self.table.add(span, self.w.buf.len());
        self.w.record(tag, WireSpan::single(i));
        self.records += 1;
        i
    }

    /// Writes a stream's records and answers their number.
    fn stream(&mut self, ts: TokenStream) -> u32 {
        let start = self.records;
        let mut stack = vec![Level {
            trees: ts.into_iter(),
            close: None,
        }];
        while let Some(level) = stack.last_mut() {
            let in_group = level.close.map(|(_, g)| g);
            let Some(tree) = level.trees.next() else {
                if let Some((span, g)) = stack.pop().and_then(|l| l.close) {
                    self.table.groups[g].close = self.record(wire::TAG_CLOSE, span);
                }
                continue;
            };
            match tree {
                TokenTree::Group(g) => {
                    let d = match g.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    let open = self.record(wire::TAG_OPEN + d, g.span_open());
                    let at = self.table.groups.len();
                    let (trees, close) = (g.stream().into_iter(), g.span_close());
                    self.table.groups.push(InputGroup {
                        open,
                        close: open,
                        original: g,
                        reusable: true,
                    });
                    stack.push(Level {
                        trees,
                        close: Some((close, at)),
                    });
                }
                TokenTree::Ident(i) => {
                    let text = i.to_string();
                    let (tag, name) = match text.strip_prefix("r#") {
                        Some(name) => (wire::TAG_IDENT_RAW, name),
                        None => (wire::TAG_IDENT, text.as_str()),
                    };
                    self.record(tag, i.span());
                    self.w.text(name);
                }
                TokenTree::Punct(p) => {
                    let tag = match p.spacing() {
                        Spacing::Joint => wire::TAG_PUNCT_JOINT,
                        Spacing::Alone => wire::TAG_PUNCT_ALONE,
                    };
                    self.record(tag, p.span());
                    self.w.byte(p.as_char() as u8);
                }
                TokenTree::Literal(l) => {
                    let text = l.to_string();
                    // A negative number made by another macro (`Literal::i32_suffixed(-1)`) is,
                    // in the engine's model, a minus sign and the number.
                    let text = match text.strip_prefix('-') {
                        Some(rest) => {
                            if let Some(g) = in_group {
                                self.table.groups[g].reusable = false;
                            }
                            self.record(wire::TAG_PUNCT_ALONE, l.span());
                            self.w.byte(b'-');
                            rest
                        }
                        None => text.as_str(),
                    };
                    self.record(wire::TAG_LITERAL, l.span());
                    self.w.text(text);
                }
            }
        }
        self.records - start
    }
}

/// The trees of a group being rebuilt, in order: trees built here, and runs of trees that are
/// an input group's whole content, kept as the compiler's own stream of that group.
#[derive(Default)]
struct Pieces {
    parts: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Pieces {
    fn is_empty(&self) -> bool {
        self.parts.is_empty() && self.trees.is_empty()
    }

    fn push(&mut self, tree: TokenTree) {
        self.trees.push(tree);
    }

    fn splice(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            self.parts
                .push(std::mem::take(&mut self.trees).into_iter().collect());
        }
        self.parts.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.parts.is_empty() {
            return self.trees.into_iter().collect();
        }
        if !self.trees.is_empty() {
            self.parts.push(self.trees.into_iter().collect());
        }
        self.parts.into_iter().collect()
    }
}

/// Records that so far are, one for one, the content of input group `group` from its start:
/// `count` of its trees have been seen, and the table entry expected next is `next`. Nothing
/// is built for them until the run ends.
#[derive(Clone, Copy)]
struct Run {
    group: usize,
    count: usize,
    next: u32,
}

/// A group being rebuilt (or the top level of the answer).
struct Frame {
    out: Pieces,
    delimiter: Delimiter,
    open: WireSpan,
    /// The input group whose opening record this group's opening record is, byte for byte.
    own: Option<usize>,
    run: Option<Run>,
}

impl Frame {
    /// Ends the run, if any: a run that covered its group's whole content becomes the
    /// compiler's own stream of that group, one that stopped short the compiler's own first
    /// trees of that group.
    fn end_run(&mut self, table: &SpanTable) {
        let Some(run) = self.run.take() else {
            return;
        };
        let g = &table.groups[run.group];
        if run.next == g.close && !REBUILD_FOR_TESTING {
            self.out.splice(g.original.stream());
        } else {
            self.out.trees.extend(table.prefix(run.group, run.count));
        }
    }
}

/// Built with `--cfg lw_rebuild_groups` (tests only), the bridge never hands back an input group
/// or its content whole: every group is made anew, and at most its first tree comes from the
/// input group, as for a group whose content changed after its start.
const REBUILD_FOR_TESTING: bool = cfg!(lw_rebuild_groups);

/// Rebuilds the engine's answer as compiler tokens, groups bottom-up.
///
/// The compiler keeps what it knows about its own tokens (the grouping of a `macro_rules!`
/// fragment's invisible group above all) only in the streams it handed over: a group taken
/// apart and put together again, even from its own trees, is a new group. So wherever the
/// answer holds an input group's whole content, byte for byte, in any group of the answer, the
/// bridge hands back that group's own stream; an input group that comes back whole with its
/// own delimiters is the compiler's own group.
fn decode(bytes: &[u8], table: &SpanTable, input: &[u8]) -> Result<TokenStream, String> {
    let (mut r, count) = Reader::output(bytes)?;
    let mut frames: Vec<Frame> = vec![Frame {
        out: Pieces::default(),
        delimiter: Delimiter::None,
        open: WireSpan::single(0),
        own: None,
        run: None,
    }];
    for _ in 0..count {
        let at = r.pos();
        let (rec, ws) = r.record()?;
        let record = r.since(at);
        let single = ws.first == ws.last;
        // The entry of an input record this record repeats byte for byte, if any.
        let repeats = (single && table.same_record(ws.first, record, input)).then_some(ws.first);
        if matches!(rec, Record::Close) {
            if frames.len() < 2 {
                return Err("engine answer closes a group it never opened".into());
            }
            let mut frame = frames.pop().expect("checked above");
            let parent = frames.last_mut().expect("checked above");
            let whole = match (frame.own, frame.run) {
                (Some(g), Some(run)) => {
                    let close = table.groups[g].close;
                    !REBUILD_FOR_TESTING
                        && run.group == g
                        && run.next == close
                        && frame.out.is_empty()
                        && repeats == Some(close)
                }
                _ => false,
            };
            if whole {
                let g = frame.own.expect("checked above");
                // The parent's run goes on past this group, unbuilt, if the group is its next
                // tree.
                if let Some(run) = parent.run.as_mut() {
                    if run.next == frame.open.first {
                        run.count += 1;
                        run.next = table.groups[g].close.wrapping_add(1);
                        continue;
                    }
                }
                parent.end_run(table);
                parent
                    .out
                    .push(TokenTree::Group(table.groups[g].original.clone()));
                continue;
            }
            frame.end_run(table);
            let mut group = Group::new(frame.delimiter, frame.out.finish());
            group.set_span(table.group(frame.open, ws)?);
            parent.end_run(table);
            parent.out.push(TokenTree::Group(group));
            continue;
        }
        let top = frames.last_mut().expect("the top level is never popped");
        // Does the record go on with the run, or start one?
        let mut in_run = false;
        if let Some(run) = top.run {
            let room = !REBUILD_FOR_TESTING || run.count == 0;
            if room && repeats == Some(run.next) && run.next != table.groups[run.group].close {
                in_run = true;
            } else {
                top.end_run(table);
            }
        }
        if !in_run && !REBUILD_FOR_TESTING {
            if let Some(entry) = repeats {
                if let Some(g) = entry.checked_sub(1).and_then(|open| table.group_at(open)) {
                    top.run = Some(Run {
                        group: g,
                        count: 0,
                        next: entry,
                    });
                    in_run = true;
                }
            }
        }
        match rec {
            Record::Open(d) => {
                let delimiter = match d {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                table.resolve(ws)?;
                let own = repeats.and_then(|entry| table.group_at(entry));
                if in_run && own.is_none() {
                    // Only an input group of its own, coming back whole, goes on with a run.
                    top.end_run(table);
                }
                frames.push(Frame {
                    out: Pieces::default(),
                    delimiter,
                    open: ws,
                    own,
                    run: own.map(|g| Run {
                        group: g,
                        count: 0,
                        next: table.groups[g].open.wrapping_add(1),
                    }),
                });
            }
            Record::Close => unreachable!("handled above"),
            leaf => {
                if in_run {
                    let run = top.run.as_mut().expect("in a run");
                    run.count += 1;
                    run.next += 1;
                    continue;
                }
                top.out.push(make_leaf(leaf, table.resolve(ws)?)?);
            }
        }
    }
    if frames.len() != 1 {
        return Err("engine answer leaves a group open".into());
    }
    if !r.at_end() {
        return Err("engine answer has bytes after its last token".into());
    }
    let mut top = frames.pop().expect("checked above");
    top.end_run(table);
    Ok(top.out.finish())
}

/// An identifier, punctuation or literal, checked first so that a bad one is an error and not
/// a panic.
fn make_leaf(rec: Record<'_>, span: Span) -> Result<TokenTree, String> {
    Ok(match rec {
        Record::Ident { name, raw } => TokenTree::Ident(make_ident(name, raw, span)?),
        Record::Punct { ch, joint } => {
            if !is_punct_char(ch) {
                return Err(format!("engine answer has punctuation {ch:?}"));
            }
            let spacing = if joint {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut p = Punct::new(ch, spacing);
            p.set_span(span);
            TokenTree::Punct(p)
        }
        Record::Literal(text) => {
            let mut lit = Literal::from_str(text)
                .map_err(|_| format!("engine answer has an invalid literal `{text}`"))?;
            lit.set_span(span);
            TokenTree::Literal(lit)
        }
        Record::Open(_) | Record::Close => unreachable!("groups are handled by `decode`"),
    })
}

fn is_punct_char(c: char) -> bool {
    matches!(
        c,
        '=' | '<'
            | '>'
            | '!'
            | '~'
            | '+'
            | '-'
            | '*'
            | '/'
            | '%'
            | '^'
            | '&'
            | '|'
            | '@'
            | '.'
            | ','
            | ';'
            | ':'
            | '#'
            | '$'
            | '?'
            | '\''
    )
}

/// `[A-Za-z_][A-Za-z0-9_]*`, as a plain loop (see `Reader::byte` in wire.rs).
fn is_ascii_ident(name: &[u8]) -> bool {
    let Some(&head) = name.first() else {
        return false;
    };
    if !(head == b'_' || head.is_ascii_alphabetic()) {
        return false;
    }
    let mut i = 1;
    while i < name.len() {
        let c = name[i];
        if !(c == b'_' || c.is_ascii_alphanumeric()) {
            return false;
        }
        i += 1;
    }
    true
}

/// An identifier; names outside ASCII are checked by the compiler's own lexer.
fn make_ident(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let bad = || {
        format!(
            "engine answer has an invalid identifier `{}{name}`",
            if raw { "r#" } else { "" }
        )
    };
    if name.is_ascii() {
        let ok = if name == "$crate" {
            !raw
        } else {
            is_ascii_ident(name.as_bytes())
                && !(raw && matches!(name, "_" | "self" | "super" | "crate" | "Self"))
        };
        if !ok {
            return Err(bad());
        }
        return Ok(if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        });
    }
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = TokenStream::from_str(&source)
        .map_err(|_| bad())?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut i)), None) => {
            i.set_span(span);
            Ok(i)
        }
        _ => Err(bad()),
    }
}
