//! Compiler tokens to the wire form and back.
//!
//! Both directions walk the trees with explicit stacks, never by recursion, so the depth of
//! nesting is bounded by memory alone. The compiler's spans stay here in a [`SpanTable`]; the
//! engine sees their indices.
//!
//! A group that the engine hands back unchanged (the same delimiters around the same records,
//! byte for byte, or the one record that says so) is answered with the compiler's own group,
//! and an input group's whole content standing anywhere in the answer with the compiler's own
//! stream of it. A group made by a
//! macro, even of the compiler's own trees, loses what the compiler knows about an invisible
//! group from `macro_rules!` (`$e` in `$e * 2` stays one operand only in the compiler's own
//! stream) and cannot carry separate spans for its two delimiters.

use std::fmt::Write as _;
use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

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
///
/// The hot loops below index slices (`&[T]`), not vectors, and write plain branches instead of
/// `?`, iterator adapters and `Option` helpers: the macro is usually built without
/// optimisation, where each of those is a call.
pub(crate) struct SpanTable {
    entries: Vec<Entry>,
    /// For each entry, the input group it opens plus one; 0 for a token that opens none.
    opens: Vec<u32>,
    /// Every input group, ordered by `open` (groups are numbered as they open).
    groups: Vec<InputGroup>,
    /// Every input tree: each stream's and each group's trees in a run of their own.
    trees: Vec<TokenTree>,
}

/// An entry of the span table: the compiler's span, and where its record starts in the input
/// buffer. (One vector of both: unoptimised, each push is a call.)
#[derive(Clone, Copy)]
struct Entry {
    span: Span,
    at: usize,
}

struct InputGroup {
    open: u32,
    close: u32,
    /// The group's own tree in `SpanTable::trees`.
    tree: usize,
    /// Where its trees start in `SpanTable::trees`.
    content: usize,
    /// Its whole span, open to close.
    whole: Span,
    /// False when a record of its own content does not stand for one tree of the group (a
    /// negative literal, sent as two records).
    reusable: bool,
    /// True when this group or one within it is not reusable: an answer that names it unchanged
    /// is then read from its input records, as if the engine had sent them.
    replay: bool,
}

impl SpanTable {
    /// The input group whose open delimiter is entry `open`.
    #[inline(always)]
    fn group_of(&self, open: u32) -> Option<usize> {
        let opens: &[u32] = &self.opens;
        let i = open as usize;
        if i < opens.len() && opens[i] != 0 {
            Some(opens[i] as usize - 1)
        } else {
            None
        }
    }

    /// The reusable input group whose open delimiter is entry `open`.
    #[inline(always)]
    fn group_at(&self, open: u32) -> Option<usize> {
        match self.group_of(open) {
            Some(g) if self.groups[g].reusable => Some(g),
            _ => None,
        }
    }

    /// The compiler's own tree of input group `g`.
    fn original(&self, g: usize) -> &TokenTree {
        &self.trees[self.groups[g].tree]
    }

    /// The compiler's own stream of input group `g`'s content.
    fn stream(&self, g: usize) -> TokenStream {
        match self.original(g) {
            TokenTree::Group(group) => group.stream(),
            // Not reached: `tree` names a group.
            _ => TokenStream::new(),
        }
    }

    /// The first `n` trees of input group `g`.
    fn prefix(&self, g: usize, n: usize) -> &[TokenTree] {
        let content = self.groups[g].content;
        &self.trees[content..content + n]
    }

    /// Whether `record` is, byte for byte, the input record of entry `i`.
    #[inline(always)]
    fn same_record(&self, i: u32, record: &[u8], input: &[u8]) -> bool {
        let entries: &[Entry] = &self.entries;
        let i = i as usize;
        if i >= entries.len() {
            return false;
        }
        // Most records differ in their first byte, the tag. (Entry 0, the call site, has no
        // record: its offset is past the input.)
        let at = entries[i].at;
        let end = at.saturating_add(record.len());
        end <= input.len() && input[at] == record[0] && input[at..end] == *record
    }

    /// The span of a group made anew: the input group's whole span when both delimiters are
    /// that group's, else the join of the two.
    fn group(
        &self,
        open: WireSpan,
        close: WireSpan,
        located: &mut Located,
    ) -> Result<Span, String> {
        let single = |s: WireSpan| s.first == s.last && !s.located;
        if single(open) && single(close) {
            if let Some(g) = self.group_of(open.first) {
                let g = &self.groups[g];
                if g.close == close.first {
                    return Ok(g.whole);
                }
            }
        }
        let open = located.resolve(&self.entries, open)?;
        let close = located.resolve(&self.entries, close)?;
        Ok(join(open, close))
    }
}

/// Resolves wire spans against the table, remembering the located span made of each entry:
/// the engine gives many tokens the position of one input token at the call site, and each
/// such span is a call into the compiler.
struct Located {
    /// For each table entry, its located span's place in `made` plus one; 0 for none yet. (A
    /// vector of zeros is one zeroed allocation, where one of `None`s is written entry by entry
    /// by unoptimised code.)
    slots: Vec<u32>,
    made: Vec<Span>,
}

impl Located {
    fn new() -> Self {
        Located {
            slots: Vec::new(),
            made: Vec::new(),
        }
    }

    /// The compiler span of a wire span; a located one has the position of its entries and
    /// the call site's resolution.
    #[inline(always)]
    fn resolve(&mut self, table: &[Entry], s: WireSpan) -> Result<Span, String> {
        let (first, last) = (s.first as usize, s.last as usize);
        if first >= table.len() || last >= table.len() {
            return Err(out_of_table(s, table.len()));
        }
        if !s.located {
            return Ok(if first == last {
                table[first].span
            } else {
                join(table[first].span, table[last].span)
            });
        }
        if first != last {
            return Ok(Span::call_site().located_at(join(table[first].span, table[last].span)));
        }
        self.single(table, first)
    }

    fn single(&mut self, table: &[Entry], i: usize) -> Result<Span, String> {
        if self.slots.is_empty() {
            self.slots = vec![0; table.len()];
        }
        let slots: &mut [u32] = &mut self.slots;
        let slot = slots[i] as usize;
        if slot != 0 {
            let made: &[Span] = &self.made;
            return Ok(made[slot - 1]);
        }
        let span = Span::call_site().located_at(table[i].span);
        self.made.push(span);
        slots[i] = self.made.len() as u32;
        Ok(span)
    }
}

#[cold]
#[inline(never)]
fn no_input_group(s: WireSpan) -> String {
    format!(
        "engine answer names span {} as an unchanged input group, which is none",
        s.first
    )
}

fn out_of_table(s: WireSpan, len: usize) -> String {
    let i = if s.first as usize >= len {
        s.first
    } else {
        s.last
    };
    format!("engine answer refers to span {i} of {len}")
}

#[cfg(lw_span_join)]
fn join(a: Span, b: Span) -> Span {
    a.join(b).unwrap_or(a)
}

#[cfg(not(lw_span_join))]
#[inline(always)]
fn join(a: Span, _b: Span) -> Span {
    a
}

/// The input buffer for the two streams, and the table of their spans.
fn encode(args: TokenStream, item: TokenStream, flags: u8) -> (Vec<u8>, SpanTable) {
    let mut enc = Encoder {
        out: Records {
            w: Writer::input(flags, 4096),
            entries: Vec::with_capacity(256),
            count: 0,
        },
        groups: Vec::with_capacity(32),
        trees: Vec::with_capacity(256),
    };
    enc.out.entries.push(Entry {
        span: Span::call_site(),
        at: usize::MAX,
    });
    let nargs = enc.stream(args);
    let nitem = enc.stream(item);
    let Records { w, entries, .. } = enc.out;
    let span_count = u32::try_from(entries.len()).expect("more than 2^32 tokens");
    let mut opens = vec![0u32; entries.len()];
    for (i, g) in enc.groups.iter().enumerate() {
        opens[g.open as usize] = i as u32 + 1;
    }
    let table = SpanTable {
        entries,
        opens,
        groups: enc.groups,
        trees: enc.trees,
    };
    (w.finish_input(span_count, nargs, nitem), table)
}

/// Builds the input buffer and the parts of the span table.
struct Encoder {
    out: Records,
    groups: Vec<InputGroup>,
    trees: Vec<TokenTree>,
}

/// The records written so far, and a span entry for each.
struct Records {
    w: Writer,
    entries: Vec<Entry>,
    count: u32,
}

impl Records {
    /// Appends a record with a span entry of its own and answers the entry.
    #[inline(always)]
    fn record(&mut self, tag: u8, span: Span) -> u32 {
        let i = self.entries.len() as u32;
        self.entries.push(Entry {
            span,
            at: self.w.buf.len(),
        });
        self.w.record(tag, WireSpan::single(i));
        self.count += 1;
        i
    }

    /// An identifier's record. The name is written straight into the buffer; a raw one's `r#`
    /// is taken off again and the tag changed.
    fn ident(&mut self, i: &Ident) {
        let tag_at = self.w.buf.len();
        self.record(wire::TAG_IDENT, i.span());
        let text = self.w.begin_text();
        let _ = write!(self.w, "{i}");
        let buf: &[u8] = &self.w.buf;
        if buf.len() >= text + 2 && buf[text] == b'r' && buf[text + 1] == b'#' {
            self.w.buf.drain(text..text + 2);
            self.w.buf[tag_at] = wire::TAG_IDENT_RAW;
        }
        self.w.end_text(text);
    }
}

/// A stream or group being written: its trees are `SpanTable::trees[next..end]`.
struct Level {
    next: usize,
    end: usize,
    /// For a group: its close delimiter's span and its index in `SpanTable::groups`.
    close: Option<(Span, usize)>,
}

impl Encoder {
    /// Writes a stream's records and answers their number.
    fn stream(&mut self, ts: TokenStream) -> u32 {
        let start = self.out.count;
        let first = self.trees.len();
        self.trees.extend(ts);
        let mut stack = vec![Level {
            next: first,
            end: self.trees.len(),
            close: None,
        }];
        while let Some(level) = stack.last_mut() {
            if level.next == level.end {
                if let Some((span, g)) = level.close {
                    let i = self.out.record(wire::TAG_CLOSE, span);
                    self.groups[g].close = i;
                }
                stack.pop();
                continue;
            }
            let at = level.next;
            level.next += 1;
            let in_group = level.close.map(|(_, g)| g);
            let trees: &[TokenTree] = &self.trees;
            match &trees[at] {
                TokenTree::Group(g) => {
                    let d = match g.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    let (open_span, close_span, whole) = (g.span_open(), g.span_close(), g.span());
                    let content = g.stream();
                    let open = self.out.record(wire::TAG_OPEN + d, open_span);
                    let first = self.trees.len();
                    self.trees.extend(content);
                    let g = self.groups.len();
                    self.groups.push(InputGroup {
                        open,
                        close: open,
                        tree: at,
                        content: first,
                        whole,
                        reusable: true,
                        replay: false,
                    });
                    stack.push(Level {
                        next: first,
                        end: self.trees.len(),
                        close: Some((close_span, g)),
                    });
                }
                TokenTree::Ident(i) => self.out.ident(i),
                TokenTree::Punct(p) => {
                    let tag = match p.spacing() {
                        Spacing::Joint => wire::TAG_PUNCT_JOINT,
                        Spacing::Alone => wire::TAG_PUNCT_ALONE,
                    };
                    let ch = p.as_char() as u8;
                    self.out.record(tag, p.span());
                    self.out.w.byte(ch);
                }
                TokenTree::Literal(l) => {
                    let span = l.span();
                    let text = l.to_string();
                    // A negative number made by another macro (`Literal::i32_suffixed(-1)`) is,
                    // in the engine's model, a minus sign and the number.
                    let text = match text.strip_prefix('-') {
                        Some(rest) => {
                            if let Some(g) = in_group {
                                self.groups[g].reusable = false;
                            }
                            for l in &stack {
                                if let Some((_, g)) = l.close {
                                    self.groups[g].replay = true;
                                }
                            }
                            self.out.record(wire::TAG_PUNCT_ALONE, span);
                            self.out.w.byte(b'-');
                            rest
                        }
                        None => text.as_str(),
                    };
                    self.out.record(wire::TAG_LITERAL, span);
                    self.out.w.text(text);
                }
            }
        }
        self.out.count - start
    }
}

/// The trees of the groups being rebuilt, in order: trees built here, and runs of trees that
/// are an input group's whole content, kept as the compiler's own stream of that group. One
/// pair of stacks serves every group open at once (each group's pieces follow its parent's, from
/// its [`Mark`] on), so that a group costs no vectors of its own.
struct Pieces {
    parts: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

/// Where a group's pieces start in [`Pieces`].
#[derive(Clone, Copy)]
struct Mark {
    parts: usize,
    trees: usize,
}

impl Pieces {
    #[inline(always)]
    fn mark(&self) -> Mark {
        Mark {
            parts: self.parts.len(),
            trees: self.trees.len(),
        }
    }

    #[inline(always)]
    fn is_empty(&self, from: Mark) -> bool {
        self.parts.len() == from.parts && self.trees.len() == from.trees
    }

    #[inline(always)]
    fn push(&mut self, tree: TokenTree) {
        self.trees.push(tree);
    }

    fn splice(&mut self, from: Mark, stream: TokenStream) {
        if self.trees.len() > from.trees {
            let built: TokenStream = self.trees.drain(from.trees..).collect();
            self.parts.push(built);
        }
        self.parts.push(stream);
    }

    /// The stream of the pieces from `from` on, which are taken off.
    fn finish(&mut self, from: Mark) -> TokenStream {
        if self.parts.len() == from.parts {
            return self.trees.drain(from.trees..).collect();
        }
        if self.trees.len() > from.trees {
            let built: TokenStream = self.trees.drain(from.trees..).collect();
            self.parts.push(built);
        }
        self.parts.drain(from.parts..).collect()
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
    /// Where its pieces start.
    from: Mark,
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
    fn end_run(&mut self, table: &SpanTable, out: &mut Pieces) {
        let run = match self.run.take() {
            Some(run) => run,
            None => return,
        };
        if run.next == table.groups[run.group].close && !REBUILD_FOR_TESTING {
            out.splice(self.from, table.stream(run.group));
        } else {
            out.trees
                .extend_from_slice(table.prefix(run.group, run.count));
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
///
/// (Errors are passed on by `match`, not `?`: unoptimised, each `?` is two calls, and these
/// run once per record; measured, they were 2% of a call. The steps are `inline(always)`,
/// which holds unoptimised too, so that the split costs no call per record.)
#[allow(clippy::question_mark)]
fn decode(bytes: &[u8], table: &SpanTable, input: &[u8]) -> Result<TokenStream, String> {
    let (mut answer, count) = Reader::output(bytes)?;
    let mut d = Decoder {
        table,
        input,
        located: Located::new(),
        out: Pieces {
            parts: Vec::new(),
            trees: Vec::with_capacity(count as usize),
        },
        top: Frame {
            from: Mark { parts: 0, trees: 0 },
            delimiter: Delimiter::None,
            open: WireSpan::single(0),
            own: None,
            run: None,
        },
        outer: Vec::new(),
    };
    // The input records of a group the answer names unchanged, when they are to be read as if
    // the engine had sent them (see `Decoder::unchanged`).
    let mut replay: Option<Reader> = None;
    let mut left = count;
    loop {
        let replaying = match &replay {
            Some(from) => !from.at_end(),
            None => false,
        };
        if !replaying {
            if left == 0 {
                break;
            }
            left -= 1;
        }
        // (A pattern, not `Option::as_mut`: unoptimised, that is a call a record.)
        let r = match replay {
            Some(ref mut from) if replaying => from,
            _ => &mut answer,
        };
        let at = r.pos();
        let (rec, ws) = match r.record() {
            Ok(r) => r,
            Err(e) => return Err(e),
        };
        if let Record::Unchanged = rec {
            match d.unchanged(ws, replaying) {
                Ok(Some((start, end))) => replay = Some(Reader::within(&input[..end], start)),
                Ok(None) => {}
                Err(e) => return Err(e),
            }
            continue;
        }
        let repeats = d.repeats(ws, r.since(at));
        if let Record::Close = rec {
            if let Err(e) = d.close(ws, repeats) {
                return Err(e);
            }
            continue;
        }
        let in_run = d.go_on(repeats);
        if let Record::Open(delimiter) = rec {
            if let Err(e) = d.open(delimiter, ws, repeats, in_run) {
                return Err(e);
            }
        } else if let Err(e) = d.leaf(rec, ws, in_run) {
            return Err(e);
        }
    }
    if !d.outer.is_empty() {
        return Err("engine answer leaves a group open".into());
    }
    if !answer.at_end() {
        return Err("engine answer has bytes after its last token".into());
    }
    d.top.end_run(table, &mut d.out);
    let from = d.top.from;
    Ok(d.out.finish(from))
}

/// The state of [`decode`]: the group being rebuilt and the ones it is nested in.
struct Decoder<'t> {
    table: &'t SpanTable,
    input: &'t [u8],
    located: Located,
    /// The pieces of `top` and of every group in `outer`.
    out: Pieces,
    top: Frame,
    outer: Vec<Frame>,
}

#[allow(clippy::question_mark)]
impl Decoder<'_> {
    /// The entry of an input record that `record` repeats byte for byte, if any.
    #[inline(always)]
    fn repeats(&self, ws: WireSpan, record: &[u8]) -> Option<u32> {
        if ws.first == ws.last && self.table.same_record(ws.first, record, self.input) {
            Some(ws.first)
        } else {
            None
        }
    }

    /// Whether a record that is not a Close goes on with the current group's run, or starts
    /// one; a run it cannot go on with is ended.
    #[inline(always)]
    fn go_on(&mut self, repeats: Option<u32>) -> bool {
        let table = self.table;
        let groups: &[InputGroup] = &table.groups;
        let top = &mut self.top;
        if let Some(run) = top.run {
            let room = !REBUILD_FOR_TESTING || run.count == 0;
            if room
                && matches!(repeats, Some(e) if e == run.next)
                && run.next != groups[run.group].close
            {
                return true;
            }
            top.end_run(table, &mut self.out);
        }
        if !REBUILD_FOR_TESTING {
            if let Some(entry) = repeats {
                if entry > 0 {
                    if let Some(g) = table.group_at(entry - 1) {
                        top.run = Some(Run {
                            group: g,
                            count: 0,
                            next: entry,
                        });
                        return true;
                    }
                }
            }
        }
        false
    }

    /// An Open record: a group of the answer begins.
    #[inline(always)]
    fn open(
        &mut self,
        d: u8,
        ws: WireSpan,
        repeats: Option<u32>,
        in_run: bool,
    ) -> Result<(), String> {
        let table = self.table;
        if let Err(e) = self.located.resolve(&table.entries, ws) {
            return Err(e);
        }
        let delimiter = match d {
            0 => Delimiter::Parenthesis,
            1 => Delimiter::Brace,
            2 => Delimiter::Bracket,
            _ => Delimiter::None,
        };
        let own = match repeats {
            Some(entry) => table.group_at(entry),
            None => None,
        };
        if in_run && own.is_none() {
            // Only an input group of its own, coming back whole, goes on with a run.
            self.top.end_run(table, &mut self.out);
        }
        let run = own.map(|g| Run {
            group: g,
            count: 0,
            next: table.groups[g].open.wrapping_add(1),
        });
        let frame = Frame {
            from: self.out.mark(),
            delimiter,
            open: ws,
            own,
            run,
        };
        self.outer.push(std::mem::replace(&mut self.top, frame));
        Ok(())
    }

    /// A Close record: the group being rebuilt ends, as the compiler's own group when it came
    /// back whole, else as a group made anew.
    #[inline(always)]
    fn close(&mut self, ws: WireSpan, repeats: Option<u32>) -> Result<(), String> {
        let table = self.table;
        let groups: &[InputGroup] = &table.groups;
        let parent = match self.outer.pop() {
            Some(parent) => parent,
            None => return Err("engine answer closes a group it never opened".into()),
        };
        let mut frame = std::mem::replace(&mut self.top, parent);
        let top = &mut self.top;
        let whole = match (frame.own, frame.run) {
            (Some(g), Some(run)) => {
                let close = groups[g].close;
                !REBUILD_FOR_TESTING
                    && run.group == g
                    && run.next == close
                    && self.out.is_empty(frame.from)
                    && matches!(repeats, Some(e) if e == close)
            }
            _ => false,
        };
        if let (true, Some(g)) = (whole, frame.own) {
            // The parent's run goes on past this group, unbuilt, if the group is its next
            // tree.
            if let Some(run) = top.run.as_mut() {
                if run.next == frame.open.first {
                    run.count += 1;
                    run.next = groups[g].close.wrapping_add(1);
                    return Ok(());
                }
            }
            top.end_run(table, &mut self.out);
            self.out.push(table.original(g).clone());
            return Ok(());
        }
        frame.end_run(table, &mut self.out);
        let mut group = Group::new(frame.delimiter, self.out.finish(frame.from));
        match table.group(frame.open, ws, &mut self.located) {
            Ok(span) => group.set_span(span),
            Err(e) => return Err(e),
        }
        top.end_run(table, &mut self.out);
        self.out.push(TokenTree::Group(group));
        Ok(())
    }

    /// An unchanged input group: the compiler's own group, or one more tree of the run it goes
    /// on with, as its records would have been byte for byte. A group holding a record that is
    /// no tree of its own (or built with `lw_rebuild_groups`) is read from its input records
    /// instead, whose byte range in the input is answered.
    #[inline(always)]
    fn unchanged(
        &mut self,
        ws: WireSpan,
        replaying: bool,
    ) -> Result<Option<(usize, usize)>, String> {
        let table = self.table;
        let g = match table.group_of(ws.first) {
            Some(g) if ws.first == ws.last && !ws.located && !replaying => g,
            _ => return Err(no_input_group(ws)),
        };
        let group = &table.groups[g];
        if group.replay || REBUILD_FOR_TESTING {
            let entries: &[Entry] = &table.entries;
            let after = group.close as usize + 1;
            let end = if after < entries.len() {
                entries[after].at
            } else {
                self.input.len()
            };
            return Ok(Some((entries[group.open as usize].at, end)));
        }
        if self.go_on(Some(group.open)) {
            if let Some(run) = self.top.run.as_mut() {
                if run.next == group.open {
                    run.count += 1;
                    run.next = group.close.wrapping_add(1);
                    return Ok(None);
                }
            }
        }
        self.top.end_run(table, &mut self.out);
        self.out.push(table.original(g).clone());
        Ok(None)
    }

    /// An identifier, punctuation or literal: counted in the run it goes on with, else built.
    #[inline(always)]
    fn leaf(&mut self, leaf: Record<'_>, ws: WireSpan, in_run: bool) -> Result<(), String> {
        if in_run {
            if let Some(run) = self.top.run.as_mut() {
                run.count += 1;
                run.next += 1;
            }
            return Ok(());
        }
        let span = match self.located.resolve(&self.table.entries, ws) {
            Ok(span) => span,
            Err(e) => return Err(e),
        };
        match make_leaf(leaf, span) {
            Ok(tree) => self.out.push(tree),
            Err(e) => return Err(e),
        }
        Ok(())
    }
}

/// An identifier, punctuation or literal. The engine's encoder answers only identifiers and
/// punctuation characters the compiler accepts as written (an answer with another is an
/// internal error there), so they are made without checking them again here; a literal is
/// read by the compiler, and one it rejects is an error, not a panic.
fn make_leaf(rec: Record<'_>, span: Span) -> Result<TokenTree, String> {
    Ok(match rec {
        Record::Ident { name, raw, ascii } => {
            if ascii {
                TokenTree::Ident(if raw {
                    Ident::new_raw(name, span)
                } else {
                    Ident::new(name, span)
                })
            } else {
                match ident_outside_ascii(name, raw, span) {
                    Ok(i) => TokenTree::Ident(i),
                    Err(e) => return Err(e),
                }
            }
        }
        Record::Punct { ch, joint } => {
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
        Record::Open(_) | Record::Close | Record::Unchanged => {
            unreachable!("groups are handled by `decode`")
        }
    })
}

/// An identifier of a name outside ASCII, through the compiler's own lexer, which normalises
/// it (NFC) as it does the names of the source.
fn ident_outside_ascii(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = TokenStream::from_str(&source)
        .map_err(|_| bad_ident(name, raw))?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut i)), None) => {
            i.set_span(span);
            Ok(i)
        }
        _ => Err(bad_ident(name, raw)),
    }
}

fn bad_ident(name: &str, raw: bool) -> String {
    format!(
        "engine answer has an invalid identifier `{}{name}`",
        if raw { "r#" } else { "" }
    )
}
