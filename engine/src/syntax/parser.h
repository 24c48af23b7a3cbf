// The parse cursor: reading token trees, lookahead with recorded alternatives, and the error
// rules every grammar reader shares.
//
// Error positions come out of the cursor by themselves:
// - an error at a token is reported at that token (a group: from its open to its close
//   delimiter);
// - at the end of a group, the message is prefixed with "unexpected end of input, " and placed
//   on the group's closing delimiter, or on the call site at the top level;
// - tokens left unread inside a group are not an error where the group is left: the first of
//   them is remembered and reported as "unexpected token, expected `)`" (or `}`, `]`) by
//   `finish` once the whole input has been parsed, unless another error came first.
//
// Grammar readers build the tree with markers (see tree.h for the tree it becomes): `start()`
// notes where a node begins, `finish(m, kind)` makes a node of everything read since `m` (the
// tokens and the nodes finished meanwhile, which become its children). Finished nodes are
// records in postorder, numbered by `NodeId`; `start_at(id)` begins a node with an already
// finished one (the left operand of a binary operator, the path of a macro call). When the
// parse ends, `ParseState::tree` turns the records into a tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/tree.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::syn {

// Nesting deeper than this is an error value, not a stack overflow.
inline constexpr int kMaxDepth = 256;

// A finished node of the parse: its record's number.
using NodeId = uint32_t;
inline constexpr NodeId kNoNode = 0xffffffffu;

// Where a node begins: the number of records and the token position at that point.
struct Marker {
  uint32_t node = 0;
  uint32_t token = 0;
};

// A finished node during the parse, read from the postorder records: for the few grammar
// points that look back at what they read.
class PendingNode {
 public:
  PendingNode(const std::vector<NodeRec>* recs, const Token* base, NodeId id)
      : recs_(recs), base_(base), id_(id) {}
  NodeId id() const { return id_; }
  NodeKind kind() const { return rec().kind; }
  const Token* begin() const { return base_ + rec().first; }
  const Token* end() const { return base_ + rec().end; }
  bool empty() const { return rec().first == rec().end; }
  // The children, in order.
  std::vector<NodeId> children() const;
  PendingNode node(NodeId id) const { return PendingNode(recs_, base_, id); }
  // One step of the content: a token of its own (`token`) or a child (`node`).
  struct Item {
    const Token* token;
    NodeId node;
  };
  std::vector<Item> items() const;
  const Token* token_punct(char c) const;
  // Whether a child is of kind `k`.
  bool has_child(NodeKind k) const;

 private:
  const NodeRec& rec() const { return (*recs_)[id_]; }
  const std::vector<NodeRec>* recs_;
  const Token* base_;
  NodeId id_;
};

// Shared by a parser and every parser of a group inside it.
struct ParseState {
  int depth = 0;
  std::optional<Error> leftover;  // first "unexpected token, expected `)`" seen
  const Token* base = nullptr;    // the parse's tokens (set by the first parser of a stream)
  std::vector<NodeRec> post;  // the finished nodes, in postorder

  // The node `root` and its subtree as a tree: with a copy of its tokens; over the parse's
  // tokens themselves, which must outlive it; or owning `stream`, the stream the parse read.
  // The last two end the parse: they take the records over (turned into the tree's own in
  // place when the subtree is all of them, as when a whole stream is read), and the state
  // holds none after.
  Tree tree(NodeId root) const;
  Tree tree_over_input(NodeId root);
  Tree tree_owning(NodeId root, TokenStream stream);
};

// Whether `s` is a keyword of the language (strict and reserved, any edition from 2018),
// which an ordinary identifier may not be, save those of `is_edition_keyword`: the keywords are
// the first seed words (tokens/symbol.h).
bool is_keyword(Symbol s);
// Whether `s` is a keyword only from the 2018 edition on (`async`, `await`, `dyn`, `try`):
// an identifier in a 2015 crate. Tokens carry no edition, so the grammar reads these as
// keywords where their construct can stand (`async fn`, `async move {`, `x.await`, `try {`,
// `dyn Trait`) and as identifiers everywhere else: names, bindings, fields, paths.
bool is_edition_keyword(Symbol s);
// Whether `t` is an identifier that can be a name: raw, no keyword, or a keyword of
// `is_edition_keyword`.
bool is_name(const Token& t);

class Parser;

// Lookahead with recorded alternatives: each test that fails adds its display text, and
// `error` lists them in the order tried: "expected A", "expected A or B", or
// "expected one of: A, B, C".
class Lookahead {
 public:
  explicit Lookahead(const Parser& p) : p_(p) {}

  bool keyword(Kw kw);                                  // "`kw`"
  bool punct(std::string_view op);                      // "`op`"
  bool ident();                                         // "identifier" (not a keyword)
  bool lit_str();                                       // "string literal"
  bool lit_int();                                       // "integer literal"
  bool literal();                                       // "literal"
  bool lifetime();                                      // "lifetime"
  bool group(Delimiter d);  // "parentheses", "square brackets", "curly braces"
  bool test(bool matched, std::string_view display);

  Error error() const;

 private:
  const Parser& p_;
  std::vector<std::string> expected_;
};

class Parser {
 public:
  // A parser over a whole stream, or whole token trees of one (the top level: end-of-input
  // errors at the call site).
  Parser(TokenSlice s, ParseState& state);
  // A parser over a group's content; end-of-input errors at `close`.
  Parser(TokenCursor content, const Token& close, ParseState& state);

  ParseState& state() const { return *state_; }

  // --- looking --------------------------------------------------------------------------
  bool eof() const { return cur_.eof(); }
  // The token starting the n-th token tree ahead, or null past the end.
  const Token* peek(size_t n = 0) const;
  // An operator of one or more punctuation characters; every character but the last must be
  // joint (`::`, `..=`, `->`). A single-character test does not look at spacing.
  bool peek_punct(std::string_view op, size_t n = 0) const;
  // The identifier `kw` (not raw).
  bool peek_keyword(Kw kw, size_t n = 0) const;
  // An identifier that can be a name (`is_name`: raw identifiers always qualify).
  bool peek_ident(size_t n = 0) const;
  // Any identifier, keywords included.
  bool peek_any_ident(size_t n = 0) const;
  // A lifetime or label: a joint `'` followed by an identifier, or an invisible group holding
  // exactly that (a macro's `$lt:lifetime`).
  bool peek_lifetime(size_t n = 0) const;
  // The number of token trees of the lifetime at tree `n`: 2, 1 for an invisible group, or 0
  // when no lifetime starts there.
  size_t lifetime_trees(size_t n = 0) const;
  // A block: a brace group, or an invisible group holding exactly one (a macro's `$b:block`),
  // or such groups nested.
  bool peek_block(size_t n = 0) const;
  // An invisible group at tree `n` whose content is exactly one token tree that satisfies
  // `pred` (a `const Token&` predicate on the tree's first token).
  template <typename Pred>
  bool peek_grouped(Pred pred, size_t n = 0) const;
  bool peek_literal(size_t n = 0) const;
  bool peek_lit_str(size_t n = 0) const;
  bool peek_group(Delimiter d, size_t n = 0) const;
  Lookahead lookahead() const { return Lookahead(*this); }

  // --- building ---------------------------------------------------------------------------
  Marker start() const { return Marker{static_cast<uint32_t>(state_->post.size()), position_index()}; }
  // A node of kind `k` of everything read since `m`.
  NodeId finish(Marker m, NodeKind k);
  // A marker where the finished node `n` begins: the node finished with it holds `n`.
  Marker start_at(NodeId n) const;
  // The finished node `n`, to look at.
  PendingNode node(NodeId n) const { return PendingNode(&state_->post, state_->base, n); }
  // Makes the finished node `n` begin at `m` instead (which lies before it): what was read from
  // `m` to `n`'s start (attributes before an expression) joins `n`, as its first children.
  void extend_back(NodeId n, Marker m);
  // Changes the kind of the finished node `n`.
  void retag(NodeId n, NodeKind k) { state_->post[n].kind = k; }
  // Removes the finished node `n`, which must be the last one: its content joins the node that
  // will hold it.
  void dissolve(NodeId n);

  // --- reading ----------------------------------------------------------------------------
  // The next token tree, whatever it is; a group is read whole, as its raw tokens.
  void bump();
  // Reads `op` or fails with "expected `op`".
  Status expect_punct(std::string_view op);
  Status expect_keyword(Kw kw);
  // An identifier that can be a name: "expected identifier", or "expected identifier,
  // found keyword `fn`".
  Status expect_ident();
  // Any identifier, keywords included: "expected ident".
  Status expect_any_ident();
  // A lifetime (also in an invisible group): "expected lifetime".
  Status expect_lifetime();
  // Reads `op` if it is next; returns whether it was.
  bool eat_punct(std::string_view op);
  bool eat_keyword(Kw kw);

  // Enters the group at the cursor, which must have delimiter `d` (else fails with "expected
  // parentheses", "expected square brackets" or "expected curly braces"): reads its Open,
  // runs `inner` on a parser of its content, checks what `inner` left (see the top of this
  // file), reads its Close.
  template <typename F>
  Status group(Delimiter d, F&& inner);
  // The whole group at the cursor as an opaque TokenTrees node.
  Expected<NodeId> token_trees();

  // --- errors ---------------------------------------------------------------------------
  // An error at the cursor, with the rules at the top of this file.
  Error error(std::string message) const;
  Error error_at(const Token& t, std::string message) const;
  // Ends a parse: tokens left at this level give "unexpected token" (top level) or the
  // deferred leftover error; then any deferred error of an inner group.
  Status finish();

  // Counts one nesting level for the lifetime of the guard; `ok()` is false past kMaxDepth.
  class DepthGuard {
   public:
    explicit DepthGuard(Parser& p) : s_(p.state()) { ++s_.depth; }
    ~DepthGuard() { --s_.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return s_.depth <= kMaxDepth; }

   private:
    ParseState& s_;
  };
  // The error of the nesting limit: a limit of the engine's, not a syntax error.
  static constexpr std::string_view kTooDeepMessage = "nesting too deep";
  Error too_deep() const { return error(std::string(kTooDeepMessage)); }

  // A saved position, for the rare grammar points that must try and back out: the cursor and
  // the nodes finished so far.
  struct Position {
    TokenCursor cursor;
    size_t nodes;
  };
  Position position() const { return Position{cur_, state_->post.size()}; }
  void reset(Position at) {
    cur_ = at.cursor;
    state_->post.resize(at.nodes);
  }
  // Moves the cursor alone (to skip what a reader of its own has read).
  void reset(TokenCursor c) { cur_ = c; }

 private:
  void leave_group(const Parser& inner);
  uint32_t position_index() const { return static_cast<uint32_t>(cur_.pos - state_->base); }

  TokenCursor cur_;
  const Token* close_ = nullptr;  // null at the top level
  ParseState* state_;
};

// Display text of a delimiter as the lookahead and errors write it.
std::string_view delimiter_display(Delimiter d);

template <typename Pred>
bool Parser::peek_grouped(Pred pred, size_t n) const {
  const Token* g = peek(n);
  if (!g || !g->is_open(Delimiter::None) || g->match < 2) return false;
  const Token& first = g[1];
  size_t len = first.is_open() ? first.match + 1 : 1;
  return len + 1 == g->match && pred(first);
}

template <typename F>
Status Parser::group(Delimiter d, F&& inner) {
  if (!peek_group(d)) return error("expected " + std::string(delimiter_display(d)));
  DepthGuard guard(*this);
  if (!guard.ok()) return too_deep();
  Parser sub(cur_.group_content(), cur_.group_close(), *state_);
  Status st = inner(sub);
  if (!st.ok()) return st;
  leave_group(sub);
  cur_.bump_tree();
  return ok_status();
}

// How tokens become a tree: a whole stream read by `read` (a grammar reader, a function
// `Expected<NodeId>(Parser&)`: `parse_file`, `parse_expr`, `parse_type`, ... or a lambda),
// everything consumed; the node it gives, as a tree over the stream's own tokens, not a copy.
// Tokens lent (a stream given as an lvalue, or a slice of one) must outlive the tree and stay
// unchanged; a stream handed over (an rvalue) becomes the tree's own. A node read amid a
// longer parse becomes a tree of its own with `as_tree`.
// Room for the records of a parse of `tokens` tokens (1.19 a token on the memory bench's
// generated function; 1.25 allowed), so that a large parse does not hold its records twice
// while their vector grows. A parse that needs more grows it as usual.
inline size_t records_for(size_t tokens) { return tokens + tokens / 4 + 16; }

template <typename F>
Expected<Tree> parse_all(TokenSlice s, F&& read) {
  ParseState state;
  state.post.reserve(records_for(s.size()));
  Parser p(s, state);
  LW_TRY(NodeId root, read(p));
  LW_TRY_STATUS(p.finish());
  return state.tree_over_input(root);
}
template <typename F>
Expected<Tree> parse_all(TokenStream&& s, F&& read) {
  ParseState state;
  state.post.reserve(records_for(s.size()));
  Parser p(s, state);
  LW_TRY(NodeId root, read(p));
  LW_TRY_STATUS(p.finish());
  return state.tree_owning(root, std::move(s));
}

// The node that a grammar reader gave (to the parser `p`, amid its input), as a tree of its
// own, with a copy of the node's tokens.
inline Expected<Tree> as_tree(const Parser& p, Expected<NodeId> node) {
  if (!node.ok()) return std::move(node).error();
  return p.state().tree(*node);
}

}  // namespace lw::syn
