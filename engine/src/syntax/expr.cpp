// Expressions: the entry points, binary operators by precedence, and the prefix operators.
//
//   ExprBinary  lhs op rhs             (`+ - * / % ^ & | << >> == != < > <= >= && ||`)
//   ExprAssign  lhs op rhs             (`= += -= *= /= %= ^= &= |= <<= >>=`, right-associative)
//   ExprRange   lhs? (`..` | `..=`) rhs?
//   ExprCast    expr `as` type         (a type without bounds)
//   ExprUnary   (`-` | `!` | `*`) expr
//   ExprRef     `&` (`mut` | `raw` (`const` | `mut`) | `pin` (`const` | `mut`))? expr;
//               `&&x` is two nested ExprRef nodes, one `&` each
//   ExprBox     `box` expr
// Outer attributes before an operand belong to the prefix-level expression they precede:
// `#[a] x + y` puts `#[a]` on `x`, `#[a] x.f()` on the method call.
//
// Comparisons do not chain (`a < b < c` is an error, as the compiler has it) and neither do
// ranges (`a..b..c` leaves `..c` unread).
#include <algorithm>
#include <optional>

#include "syntax/expr_readers.h"

namespace lw::syn {

namespace exprs {

namespace {

struct BinOp {
  NodeKind kind;
  int prec;
  int len;  // punctuation tokens (0 for `as`)
};

bool joint_with(const Token& t, const Token* next, char c) {
  return t.spacing == Spacing::Joint && next && next->is_punct(c);
}

// The binary operator at the cursor, if any.
std::optional<BinOp> peek_binop(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return std::nullopt;
  if (t->is_ident("as")) return BinOp{NodeKind::ExprCast, kCast, 0};
  if (!t->is_punct()) return std::nullopt;
  const Token* t1 = p.peek(1);
  auto with_assign = [&](NodeKind k, int prec) -> std::optional<BinOp> {
    if (joint_with(*t, t1, '=')) return BinOp{NodeKind::ExprAssign, kAssign, 2};
    return BinOp{k, prec, 1};
  };
  switch (t->ch) {
    case '=':
      if (joint_with(*t, t1, '=')) return BinOp{NodeKind::ExprBinary, kCompare, 2};
      if (joint_with(*t, t1, '>')) return std::nullopt;  // `=>`
      return BinOp{NodeKind::ExprAssign, kAssign, 1};
    case '!':
      if (joint_with(*t, t1, '=')) return BinOp{NodeKind::ExprBinary, kCompare, 2};
      return std::nullopt;
    case '<':
    case '>': {
      char c = t->ch;
      if (joint_with(*t, t1, c)) {
        if (joint_with(*t1, p.peek(2), '=')) return BinOp{NodeKind::ExprAssign, kAssign, 3};
        return BinOp{NodeKind::ExprBinary, kShift, 2};
      }
      if (joint_with(*t, t1, '=')) return BinOp{NodeKind::ExprBinary, kCompare, 2};
      return BinOp{NodeKind::ExprBinary, kCompare, 1};
    }
    case '&':
      if (joint_with(*t, t1, '&')) return BinOp{NodeKind::ExprBinary, kAnd, 2};
      return with_assign(NodeKind::ExprBinary, kBitAnd);
    case '|':
      if (joint_with(*t, t1, '|')) return BinOp{NodeKind::ExprBinary, kOr, 2};
      return with_assign(NodeKind::ExprBinary, kBitOr);
    case '^': return with_assign(NodeKind::ExprBinary, kBitXor);
    case '+': return with_assign(NodeKind::ExprBinary, kSum);
    case '-':
      if (joint_with(*t, t1, '>')) return std::nullopt;  // `->`
      return with_assign(NodeKind::ExprBinary, kSum);
    case '*':
    case '/':
    case '%': return with_assign(NodeKind::ExprBinary, kProduct);
    case '.':
      if (!joint_with(*t, t1, '.')) return std::nullopt;
      if (joint_with(*t1, p.peek(2), '.')) return std::nullopt;  // `...`: patterns only
      if (joint_with(*t1, p.peek(2), '=')) return BinOp{NodeKind::ExprRange, kRange, 3};
      return BinOp{NodeKind::ExprRange, kRange, 2};
    default: return std::nullopt;
  }
}

// Whether a binary node is a comparison (its operator is its first token leaf).
bool is_comparison(const Node& n) {
  if (n.kind != NodeKind::ExprBinary) return false;
  for (size_t i = 0; i < n.children.size(); ++i) {
    const Element& e = n.children[i];
    if (e.node) continue;
    char c = e.token.ch;
    if (c == '=' || c == '!') return true;
    if (c != '<' && c != '>') return false;
    bool doubled = i + 1 < n.children.size() && !n.children[i + 1].node &&
                   n.children[i + 1].token.is_punct(c);
    return !doubled;
  }
  return false;
}

// `..` or `..=` (not `...`) at the cursor: the number of tokens, or 0.
int peek_range_prefix(const Parser& p) {
  if (!p.peek_punct("..") || p.peek_punct("...")) return 0;
  return p.peek_punct("..=") ? 3 : 2;
}

// Whether the right end of a range starts here.
bool range_end_starts(const Parser& p, unsigned r) {
  if (!peek_expr_start(p)) return false;
  return !((r & kNoStruct) && p.peek_group(Delimiter::Brace));
}

Node no_attrs() { return Node(NodeKind::Attribute); }


// The first `let` of a let chain (`let` operands joined by `&&`) at the top of `n`, or null.
const Node* chained_let(const Node& n) {
  if (n.kind == NodeKind::ExprLet) return &n;
  if (lazy_bool_op(n) != '&') return nullptr;
  for (const Element& e : n.children) {
    if (!e.node) continue;
    if (const Node* l = chained_let(*e.node)) return l;
  }
  return nullptr;
}

// The right end of a range, when one follows; `..=` needs one.
Status parse_range_end(Parser& p, unsigned r, bool inclusive, Node& range) {
  if (!range_end_starts(p, r)) {
    if (inclusive) return p.error("inclusive range with no end");
    return ok_status();
  }
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  LW_TRY(NodePtr end, parse_assoc(p, r & ~kAllowLet, kRange + 1, no_attrs()));
  range.add(std::move(end));
  return ok_status();
}

}  // namespace

void prepend_attrs(Node& n, Node&& attrs) {
  if (attrs.children.empty()) return;
  n.children.insert(n.children.begin(), std::make_move_iterator(attrs.children.begin()),
                    std::make_move_iterator(attrs.children.end()));
  attrs.children.clear();
}

char lazy_bool_op(const Node& n) {
  if (n.kind != NodeKind::ExprBinary) return 0;
  for (size_t i = 0; i + 1 < n.children.size(); ++i) {
    const Element& e = n.children[i];
    if (e.node) continue;
    const Element& next = n.children[i + 1];
    bool doubled = (e.token.ch == '&' || e.token.ch == '|') && !next.node &&
                   next.token.is_punct(e.token.ch);
    return doubled ? e.token.ch : 0;
  }
  return 0;
}

int tree_depth(const Node& n, int limit) {
  if (limit <= 0) return 1;
  int deepest = 0;
  for (const Element& e : n.children) {
    if (!e.node) continue;
    int d = tree_depth(*e.node, limit - 1);
    if (d > deepest) deepest = d;
    if (deepest >= limit) break;
  }
  return deepest + 1;
}

bool ChainDepth::after_wrap(const Node& wrapped) {
  int deepest = depth_;
  for (size_t i = 1; i < wrapped.children.size(); ++i) {
    const Element& e = wrapped.children[i];
    if (e.node) deepest = std::max(deepest, tree_depth(*e.node, kMaxTreeDepth));
  }
  depth_ = deepest + 1;
  return depth_ <= kMaxTreeDepth;
}

bool is_block_like(const Node& e) {
  switch (e.kind) {
    case NodeKind::ExprGroup: {
      // A block passed through a macro (`$b` for a `$b:block`) stands as the block does.
      const Node* inner = e.child_if([](NodeKind k) { return is_expr_kind(k); });
      return inner && e.children.size() == 3 && is_block_like(*inner);
    }
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprBlock:
    case NodeKind::ExprUnsafe:
    case NodeKind::ExprWhile:
    case NodeKind::ExprLoop:
    case NodeKind::ExprFor:
    case NodeKind::ExprTryBlock:
    case NodeKind::ExprConst:
      return true;
    default:
      return false;
  }
}

Expected<NodePtr> parse_expr_with(Parser& p, unsigned r) {
  Node attrs = no_attrs();
  LW_TRY_STATUS(parse_outer_attrs(p, attrs));
  return parse_assoc(p, r, kAnyPrec, std::move(attrs));
}

namespace {

// `..`, `..x`, `..=x` where an operand starts: the range is the whole operand, whatever the
// precedence around it (`a + ..b` is `a + (..b)`, `-..x` is `-(..x)`).
Expected<NodePtr> parse_prefix_range(Parser& p, unsigned r, int len, const Node& attrs) {
  if (!attrs.children.empty()) {
    return p.error_at(*attrs.first_token(),
                      "attributes are not allowed on range expressions starting with `..`");
  }
  NodePtr range = make_node(NodeKind::ExprRange);
  for (int i = 0; i < len; ++i) p.bump(*range);
  LW_TRY_STATUS(parse_range_end(p, r, len == 3, *range));
  return range;
}

}  // namespace

Expected<NodePtr> parse_assoc(Parser& p, unsigned r, int min_prec, Node attrs) {
  if (int len = peek_range_prefix(p)) return parse_prefix_range(p, r, len, attrs);
  LW_TRY(NodePtr lhs, parse_prefix(p, r, std::move(attrs)));
  return parse_assoc_rest(p, r, min_prec, std::move(lhs));
}

Expected<NodePtr> parse_assoc_rest(Parser& p, unsigned r, int min_prec, NodePtr lhs) {
  ChainDepth chain;
  for (;;) {
    if ((r & kStmt) && is_block_like(*lhs)) return lhs;
    std::optional<BinOp> op = peek_binop(p);
    if (!op || op->prec < min_prec) return lhs;
    if (op->kind == NodeKind::ExprBinary && op->prec == kCompare) {
      if (is_comparison(*lhs)) return p.error("comparison operators cannot be chained");
      // `x<-1`: the compiler reads `<-` as one token, and refuses it.
      if (op->len == 1 && p.peek_punct("<-")) return p.error("unexpected token: `<-`");
    }
    // A condition's `let` stands alone or in a chain of `&&`: `let a = b || c` is an error.
    bool and_op = op->kind == NodeKind::ExprBinary && op->prec == kAnd;
    if ((r & kAllowLet) && !and_op) {
      if (const Node* let = chained_let(*lhs)) {
        return p.error_at(*let->first_token(), "expected an expression, found `let` statement");
      }
    }
    chain.before_wrap(*lhs);
    NodePtr n = wrap(op->kind, std::move(lhs));
    if (op->kind == NodeKind::ExprCast) {
      p.bump(*n);
      LW_TRY(NodePtr ty, parse_type_no_bounds(p));
      n->add(std::move(ty));
    } else {
      for (int i = 0; i < op->len; ++i) p.bump(*n);
      if (op->kind == NodeKind::ExprRange) {
        LW_TRY_STATUS(parse_range_end(p, r, op->len == 3, *n));
        if (!chain.after_wrap(*n)) return p.too_deep();
        return n;
      }
      // The right operand recurses (through every right-associative `=` of `a = b = c`).
      Parser::DepthGuard guard(p);
      if (!guard.ok()) return p.too_deep();
      int rhs_min = op->kind == NodeKind::ExprAssign ? op->prec : op->prec + 1;
      Node attrs = no_attrs();
      LW_TRY_STATUS(parse_outer_attrs(p, attrs));
      unsigned rhs_r = r & ~(and_op ? kStmt : kStmt | kAllowLet);
      LW_TRY(NodePtr rhs, parse_assoc(p, rhs_r, rhs_min, std::move(attrs)));
      n->add(std::move(rhs));
    }
    if (!chain.after_wrap(*n)) return p.too_deep();
    lhs = std::move(n);
  }
}

Expected<NodePtr> parse_prefix(Parser& p, unsigned r, Node attrs) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  const Token* t = p.peek();
  NodePtr n;
  if (t && t->is_punct()) {
    if (t->ch == '-' || t->ch == '!' || t->ch == '*') {
      n = make_node(NodeKind::ExprUnary);
      p.bump(*n);
    } else if (t->ch == '&') {
      n = make_node(NodeKind::ExprRef);
      bool doubled = joint_with(*t, p.peek(1), '&');
      p.bump(*n);
      // `&&x` is `& &x`: the inner `&` and what follows it are the operand's.
      if (!doubled) {
        if ((p.peek_keyword("raw") || p.peek_keyword("pin")) &&
            (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
          p.bump(*n);
          p.bump(*n);
        } else {
          p.eat_keyword("mut", *n);
        }
      }
    }
  } else if (t && t->is_ident("box") && !t->raw) {
    n = make_node(NodeKind::ExprBox);
    p.bump(*n);
  }
  if (!n) {
    LW_TRY(NodePtr e, parse_bottom(p, r));
    return parse_postfix(p, r, std::move(e), std::move(attrs));
  }
  Node inner = no_attrs();
  LW_TRY_STATUS(parse_outer_attrs(p, inner));
  NodePtr operand;
  if (int len = peek_range_prefix(p)) {
    LW_TRY(NodePtr range, parse_prefix_range(p, r & ~kAllowLet, len, inner));
    operand = std::move(range);
  } else {
    LW_TRY(NodePtr e, parse_prefix(p, r & ~kAllowLet, std::move(inner)));
    operand = std::move(e);
  }
  n->add(std::move(operand));
  prepend_attrs(*n, std::move(attrs));
  return n;
}

}  // namespace exprs

Expected<NodePtr> parse_expr(Parser& p) { return exprs::parse_expr_with(p, exprs::kNone); }

Expected<NodePtr> parse_expr_no_struct(Parser& p, bool allow_let) {
  return exprs::parse_expr_with(p, exprs::kNoStruct | (allow_let ? exprs::kAllowLet : 0u));
}

bool peek_expr_start(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  switch (t->kind) {
    case TokenKind::Literal:
    case TokenKind::Open:
      return true;
    case TokenKind::Close:
      return false;
    case TokenKind::Punct: {
      // Operators of several characters that start no expression: `!=`, `-=`, `->`, `*=`,
      // `&=`, `|=`, `<=`, `<-`, `<<=` (but `&&`, `||`, `<<` do: borrows, closures, paths).
      const Token* next = t->spacing == Spacing::Joint ? p.peek(1) : nullptr;
      auto then = [&](char c) { return next && next->is_punct(c); };
      switch (t->ch) {
        case '#': return true;
        case '!': case '*': return !then('=');
        case '-': return !then('=') && !then('>');
        case '&': case '|': return !then('=');
        case '<':
          if (then('<')) return !p.peek_punct("<<=");
          return !then('=') && !then('-');
        case '.': return p.peek_punct("..");
        case ':': return p.peek_punct("::");
        case '\'': return p.peek_lifetime();
        default: return false;
      }
    }
    case TokenKind::Ident:
      break;
  }
  if (is_name(*t)) return true;
  static constexpr std::string_view kStarts[] = {
      "Self",  "box",   "break",  "const", "continue", "crate",  "do",     "false",
      "for",   "if",    "let",    "loop",  "match",    "move",   "return", "self",
      "static", "super", "true",  "unsafe", "while",   "yield",
  };
  for (std::string_view s : kStarts) {
    if (t->text == s) return true;
  }
  return false;
}

}  // namespace lw::syn
