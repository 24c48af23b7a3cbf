#include "syntax/parser.h"

#include <algorithm>
#include <cassert>

namespace lw::syn {

namespace {

std::string backticked(std::string_view s) {
  std::string r = "`";
  r += s;
  r += '`';
  return r;
}

}  // namespace

bool is_keyword(Symbol s) { return s.is_keyword(); }

bool is_edition_keyword(Symbol s) {
  return s == "async" || s == "await" || s == "dyn" || s == "try";
}

// `r#fn` passes through `raw`, plain `async` as an edition keyword; plain `fn` fails.
bool is_name(const Token& t) {
  return t.is_ident() && (t.raw || !t.text.is_keyword() || is_edition_keyword(t.text));
}

std::string_view delimiter_display(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "parentheses";
    case Delimiter::Bracket: return "square brackets";
    case Delimiter::Brace: return "curly braces";
    case Delimiter::None: return "invisible group";
  }
  return "group";
}

// --- Lookahead -------------------------------------------------------------------------------

bool Lookahead::test(bool matched, std::string_view display) {
  // Failures are kept in call order, so the order in which a reader tests its alternatives is the
  // order the message lists them.
  if (!matched) expected_.emplace_back(display);
  return matched;
}

bool Lookahead::keyword(Kw kw) {
  return test(p_.peek_keyword(kw), backticked(kw.text()));
}

bool Lookahead::punct(std::string_view op) { return test(p_.peek_punct(op), backticked(op)); }
bool Lookahead::ident() { return test(p_.peek_ident(), "identifier"); }
bool Lookahead::lit_str() { return test(p_.peek_lit_str(), "string literal"); }
bool Lookahead::lit_int() {
  const Token* t = p_.peek();
  return test(t && t->is_literal() && t->lit == LitKind::Integer, "integer literal");
}
bool Lookahead::literal() { return test(p_.peek_literal(), "literal"); }
bool Lookahead::lifetime() { return test(p_.peek_lifetime(), "lifetime"); }
bool Lookahead::group(Delimiter d) { return test(p_.peek_group(d), delimiter_display(d)); }

Error Lookahead::error() const {
  std::string msg;
  if (expected_.empty()) {
    msg = "unexpected token";
  } else if (expected_.size() == 1) {
    msg = "expected " + expected_[0];
  } else if (expected_.size() == 2) {
    msg = "expected " + expected_[0] + " or " + expected_[1];
  } else {
    msg = "expected one of: ";
    for (size_t i = 0; i < expected_.size(); ++i) {
      if (i) msg += ", ";
      msg += expected_[i];
    }
  }
  return p_.error(std::move(msg));
}

// --- Parser ----------------------------------------------------------------------------------

Parser::Parser(TokenSlice s, ParseState& state) : cur_(s), state_(&state) {
  // A state serves one stream: a parser of another stream starts the state afresh.
  if (state.base != s.begin()) {
    state.base = s.begin();
    state.post.clear();
  }
}

Parser::Parser(TokenCursor content, const Token& close, ParseState& state)
    : cur_(content), close_(&close), state_(&state) {
  // The first parser of a state over a group's content: positions count from it.
  if (!state.base) state.base = content.pos;
}

// Works on a copy of the cursor, so nothing is consumed. Each step skips a whole tree: with `(a b)
// c` ahead, `peek(1)` is `c`, not `a`.
const Token* Parser::peek(size_t n) const {
  TokenCursor c = cur_;
  while (n > 0 && !c.eof()) {
    c.bump_tree();
    --n;
  }
  return c.eof() ? nullptr : c.pos;
}

bool Parser::peek_punct(std::string_view op, size_t n) const {
  TokenCursor c = cur_;
  for (size_t i = 0; i < n && !c.eof(); ++i) c.bump_tree();
  for (size_t i = 0; i < op.size(); ++i) {
    if (c.eof() || !c.peek().is_punct(op[i])) return false;
    // The last character's spacing is not checked, so `..` also matches the start of `..=` and `|`
    // the start of `||`. A caller that must tell them apart tests the longer operator too.
    if (i + 1 < op.size() && c.peek().spacing != Spacing::Joint) return false;
    c.bump_tree();
  }
  return true;
}

bool Parser::peek_keyword(Kw kw, size_t n) const {
  const Token* t = peek(n);
  return t && t->is_ident(kw);
}

bool Parser::peek_ident(size_t n) const {
  const Token* t = peek(n);
  return t && is_name(*t);
}

bool Parser::peek_any_ident(size_t n) const {
  const Token* t = peek(n);
  return t && t->is_ident();
}

size_t Parser::lifetime_trees(size_t n) const {
  const Token* t = peek(n);
  if (!t) return 0;
  // `match` is the distance from an open token to its close: open 0, quote 1, identifier 2, close
  // 3, hence the 3 below.
  if (t->is_open(Delimiter::None)) {
    // `'` and an identifier, nothing else.
    bool lifetime = t->match == 3 && t[1].is_punct('\'') && t[1].spacing == Spacing::Joint &&
                    t[2].is_ident();
    return lifetime ? 1 : 0;
  }
  if (!t->is_punct('\'') || t->spacing != Spacing::Joint) return 0;
  const Token* id = peek(n + 1);
  return id && id->is_ident() ? 2 : 0;
}

bool Parser::peek_lifetime(size_t n) const { return lifetime_trees(n) != 0; }

bool Parser::peek_block(size_t n) const {
  const Token* t = peek(n);
  // Invisible groups nest when a fragment is passed on from macro to macro; each level holds
  // exactly the next. A look at the tokens: no recursion.
  while (t && t->is_open(Delimiter::None) && t->match >= 2) {
    const Token& inner = t[1];
    size_t len = inner.is_open() ? inner.match + 1 : 1;
    // For an invisible group around `{ x }`, the brace's `match` is 2, so `len` is 3 and the outer
    // `match` must be 4. A larger one means more follows the first tree.
    if (len + 1 != t->match) return false;
    t = &inner;
  }
  return t && t->is_open(Delimiter::Brace);
}

bool Parser::peek_literal(size_t n) const {
  const Token* t = peek(n);
  return t && t->is_literal();
}

bool Parser::peek_lit_str(size_t n) const {
  const Token* t = peek(n);
  return t && t->is_literal() && (t->lit == LitKind::Str || t->lit == LitKind::StrRaw);
}

bool Parser::peek_group(Delimiter d, size_t n) const {
  const Token* t = peek(n);
  return t && t->is_open(d);
}

void Parser::bump() {
  if (cur_.eof()) return;
  cur_.pos = cur_.after_tree();
}

Status Parser::expect_punct(std::string_view op) {
  if (!peek_punct(op)) return error("expected " + backticked(op));
  // Each character of an operator is a token of its own, so `..=` takes three bumps. On failure
  // the cursor has not moved.
  for (size_t i = 0; i < op.size(); ++i) bump();
  return ok_status();
}

Status Parser::expect_keyword(Kw kw) {
  if (!peek_keyword(kw)) return error("expected " + backticked(kw.text()));
  bump();
  return ok_status();
}

Status Parser::expect_ident() {
  const Token* t = peek();
  // Tested first so that a keyword is named in the message; the plain message below covers other
  // tokens and the end of input.
  if (t && t->is_ident() && !is_name(*t)) {
    return error("expected identifier, found keyword " + backticked(t->text));
  }
  if (!peek_ident()) return error("expected identifier");
  bump();
  return ok_status();
}

Status Parser::expect_any_ident() {
  if (!peek_any_ident()) return error("expected ident");
  bump();
  return ok_status();
}

Status Parser::expect_lifetime() {
  size_t trees = lifetime_trees();
  if (trees == 0) return error("expected lifetime");
  for (size_t i = 0; i < trees; ++i) bump();
  return ok_status();
}

bool Parser::eat_punct(std::string_view op) {
  if (!peek_punct(op)) return false;
  for (size_t i = 0; i < op.size(); ++i) bump();
  return true;
}

bool Parser::eat_keyword(Kw kw) {
  if (!peek_keyword(kw)) return false;
  bump();
  return true;
}

Expected<NodeId> Parser::token_trees() {
  const Token* t = peek();
  if (!t || !t->is_open()) return error("expected delimited group");
  Marker m = start();
  // One bump passes the whole group without parsing its content, so the node gets no children.
  bump();
  return finish(m, NodeKind::TokenTrees);
}

// --- building --------------------------------------------------------------------------------

NodeId Parser::finish(Marker m, NodeKind k) {
  std::vector<NodeRec>& post = state_->post;
  // Counts the records added since the marker plus the node itself. With `m.node` 3 and five
  // records, the new node is number 5 with size 3, covering records 3 to 5.
  const uint32_t size = static_cast<uint32_t>(post.size()) - m.node + 1;
  post.push_back(NodeRec{k, m.token, position_index(), size});
  return static_cast<NodeId>(post.size() - 1);
}

Marker Parser::start_at(NodeId n) const {
  const NodeRec& r = state_->post[n];
  // Undoes the size sum of `finish`: node 5 of size 3 gives record 3, its first descendant.
  return Marker{n + 1 - r.size, r.first};
}

void Parser::extend_back(NodeId n, Marker m) {
  NodeRec& r = state_->post[n];
  r.first = m.token;
  // No record moves, because those between `m` and the old start already lie directly before the
  // subtree. If node 5 has size 3 and `m.node` is 2, the size becomes 4 and record 2 turns into
  // its first child.
  r.size = n + 1 - m.node;
}

void Parser::dissolve(NodeId n) {
  std::vector<NodeRec>& post = state_->post;
  assert(n + 1 == post.size() && "dissolve: not the last finished node");
  // Dropping a record from the middle would shift later ids and break the sizes. The children stay
  // in place for the next node that covers them; a marker from `start_at` must be taken before
  // this call, while the record still exists.
  if (n + 1 == post.size()) post.pop_back();
}

// --- looking back ----------------------------------------------------------------------------

std::vector<NodeId> PendingNode::children() const {
  std::vector<NodeId> out;
  const NodeRec& r = rec();
  const uint32_t lo = id_ + 1 - r.size;  // the subtree's first record
  // A child's record comes last in its subtree, so the walk goes backwards, skipping a subtree
  // each time. For node 5 of size 6, child 4 of size 2 leads to child 2 of size 3, which reaches
  // `lo` at 0.
  for (uint32_t c = id_; c > lo;) {
    const uint32_t child = c - 1;
    out.push_back(child);
    c = child + 1 - (*recs_)[child].size;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<PendingNode::Item> PendingNode::items() const {
  std::vector<Item> out;
  const NodeRec& r = rec();
  uint32_t pos = r.first;
  for (NodeId c : children()) {
    const NodeRec& cr = (*recs_)[c];
    // Positions not covered by a child are the node's own tokens. A node over 10 to 14 with a
    // child over 11 to 13 yields token 10, the child, then token 13; ends are exclusive.
    for (; pos < cr.first; ++pos) out.push_back({base_ + pos, kNoNode});
    out.push_back({nullptr, c});
    pos = cr.end;
  }
  for (; pos < r.end; ++pos) out.push_back({base_ + pos, kNoNode});
  return out;
}

bool PendingNode::has_child(NodeKind k) const {
  for (NodeId c : children()) {
    if ((*recs_)[c].kind == k) return true;
  }
  return false;
}

const Token* PendingNode::token_punct(char c) const {
  for (const Item& i : items()) {
    // Punctuation inside a child is not seen, since `items` gives a child as a single step.
    if (i.token && i.token->is_punct(c)) return i.token;
  }
  return nullptr;
}

// --- the tree --------------------------------------------------------------------------------

namespace {

// The subtree of `root` in preorder, its token positions less `shift`.
std::vector<NodeRec> preorder(const std::vector<NodeRec>& post, NodeId root, uint32_t shift) {
  std::vector<NodeRec> out;
  out.reserve(post[root].size);
  // An explicit stack keeps deep trees from using up the call stack. Sizes are copied unchanged,
  // as a subtree has as many records in either order.
  std::vector<NodeId> stack{root};
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    NodeRec r = post[n];
    r.first -= shift;
    r.end -= shift;
    out.push_back(r);
    // The children from the last to the first: the first is taken next.
    const uint32_t lo = n + 1 - post[n].size;
    for (uint32_t c = n; c > lo;) {
      const uint32_t child = c - 1;
      stack.push_back(child);
      c = child + 1 - post[child].size;
    }
  }
  return out;
}

// From how many records a whole parse's records are put in preorder in place: the copy costs
// fewer instructions (about a fifth less), and below this it is less than a megabyte.
constexpr size_t kInPlaceFrom = size_t{1} << 16;

// The same, taking the records over. When the subtree is all of them, and they are many, they
// are put in preorder where they stand, through the place of each (4 bytes a record, not a
// second array of them); otherwise the subtree is copied out.
std::vector<NodeRec> preorder(std::vector<NodeRec>&& post, NodeId root, uint32_t shift) {
  const size_t n = post.size();
  if (n < kInPlaceFrom || root + 1 != n || post[root].size != n) {
    return preorder(post, root, shift);
  }
  // A record's preorder place: the records before its subtree in postorder, which all come
  // before it in preorder too, and its ancestors, which come after it in postorder and before
  // it in preorder. Read from the root down, `open` holds where the subtree of each ancestor
  // starts, the nearest last (as deep as the tree).
  std::vector<uint32_t> place(n);
  std::vector<uint32_t> open;
  for (uint32_t i = static_cast<uint32_t>(n); i-- > 0;) {
    const uint32_t lo = i + 1 - post[i].size;
    while (!open.empty() && open.back() > i) open.pop_back();
    place[i] = lo + static_cast<uint32_t>(open.size());
    if (lo < i) open.push_back(lo);
  }
  // Each cycle of the permutation, followed once: the record carried is put in its place and
  // the one found there carried on, until the cycle closes. A place done is marked as its own.
  for (uint32_t start = 0; start < n; ++start) {
    if (place[start] == start) continue;
    NodeRec carried = post[start];
    uint32_t at = start;
    do {
      const uint32_t to = place[at];
      place[at] = at;
      std::swap(carried, post[to]);
      at = to;
    } while (at != start);
  }
  if (shift != 0) {
    for (NodeRec& r : post) {
      r.first -= shift;
      r.end -= shift;
    }
  }
  return std::move(post);
}

}  // namespace

Tree ParseState::tree(NodeId root) const {
  if (root == kNoNode) return Tree();
  const NodeRec& r = post[root];
  std::vector<Token> tokens(base + r.first, base + r.end);
  return Tree(TokenStream(std::move(tokens)), 0, preorder(post, root, r.first));
}

Tree ParseState::tree_over_input(NodeId root) {
  if (root == kNoNode) return Tree();
  const NodeRec r = post[root];
  return Tree(base + r.first, preorder(std::move(post), root, r.first));
}

Tree ParseState::tree_owning(NodeId root, TokenStream stream) {
  if (root == kNoNode) return Tree();
  const NodeRec r = post[root];
  // The state's positions count from `base`, the stream's first token (moving the stream's
  // vector keeps its tokens where they are).
  const size_t offset = static_cast<size_t>(base - stream.tokens().data()) + r.first;
  return Tree(std::move(stream), offset, preorder(std::move(post), root, r.first));
}


Error Parser::error_at(const Token& t, std::string message) const {
  // The close is reached by offset from `t` itself, so `t` must be the element in the token array
  // and not a copy.
  if (t.is_open()) return Error(std::move(message), t.span, (&t)[t.match].span);
  return Error(std::move(message), t.span);
}

Error Parser::error(std::string message) const {
  if (cur_.eof()) {
    Span at = close_ ? close_->span : Span::call_site();
    return Error("unexpected end of input, " + message, at);
  }
  return error_at(cur_.peek(), std::move(message));
}

void Parser::leave_group(const Parser& inner) {
  // The first leftover wins. Inner groups are left before the group around them, so the innermost
  // one is recorded first.
  if (inner.eof() || state_->leftover) return;
  std::string expected = "unexpected token, expected `";
  expected += close_char(inner.close_->delim);
  expected += '`';
  state_->leftover = inner.error_at(inner.cur_.peek(), std::move(expected));
}

Status Parser::finish() {
  if (!eof()) {
    if (close_) {
      leave_group(*this);
    } else {
      // At the top level an unread token is reported ahead of a leftover recorded earlier in a
      // group.
      return error("unexpected token");
    }
  }
  if (state_->leftover) return *state_->leftover;
  return ok_status();
}

}  // namespace lw::syn
