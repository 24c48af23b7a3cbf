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
#include <optional>
#include <vector>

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

// The operator of a binary node: the first of its own tokens, and whether its next item is the
// same punctuation (`&&`, `||`, `<<`, `==`); no token for another kind of node.
struct BinaryOperator {
  const Token* first = nullptr;
  bool doubled = false;
};
BinaryOperator binary_operator(const PendingNode& n) {
  if (n.kind() != NodeKind::ExprBinary) return {};
  const std::vector<PendingNode::Item> items = n.items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].token) continue;
    const bool doubled = i + 1 < items.size() && items[i + 1].token &&
                         items[i + 1].token->is_punct(items[i].token->ch);
    return {items[i].token, doubled};
  }
  return {};
}

// Whether a binary node is a comparison.
bool is_comparison(const PendingNode& n) {
  const BinaryOperator op = binary_operator(n);
  if (!op.first) return false;
  const char c = op.first->ch;
  if (c == '=' || c == '!') return true;
  return (c == '<' || c == '>') && !op.doubled;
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

// The first `let` of a let chain (`let` operands joined by `&&`) at the top of `n`, in
// preorder, or kNoNode. A loop over a stack of the `&&` nodes still to look into.
NodeId chained_let(const PendingNode& n) {
  if (n.kind() == NodeKind::ExprLet) return n.id();
  if (lazy_bool_op(n) != '&') return kNoNode;  // most operands: no look inside
  std::vector<NodeId> todo{n.id()};
  while (!todo.empty()) {
    const PendingNode at = n.node(todo.back());
    todo.pop_back();
    if (at.kind() == NodeKind::ExprLet) return at.id();
    if (lazy_bool_op(at) != '&') continue;
    const std::vector<NodeId> children = at.children();
    todo.insert(todo.end(), children.rbegin(), children.rend());  // the first on top
  }
  return kNoNode;
}

// The right end of a range, when one follows (a child of the range being read); `..=` needs
// one.
Status parse_range_end(Parser& p, unsigned r, bool inclusive) {
  if (!range_end_starts(p, r)) {
    if (inclusive) return p.error("inclusive range with no end");
    return ok_status();
  }
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  LW_TRY_STATUS(parse_assoc(p, r & ~kAllowLet, kRange + 1, p.start()));
  return ok_status();
}

}  // namespace

char lazy_bool_op(const PendingNode& n) {
  const BinaryOperator op = binary_operator(n);
  if (!op.first || !op.doubled) return 0;
  return op.first->ch == '&' || op.first->ch == '|' ? op.first->ch : 0;
}

bool is_block_like(const PendingNode& e) {
  PendingNode at = e;
  // A block passed through a macro (`$b` for a `$b:block`) stands as the block does: an
  // ExprGroup of its delimiters and the block, through any number of such groups.
  while (at.kind() == NodeKind::ExprGroup) {
    const std::vector<PendingNode::Item> items = at.items();
    NodeId inner = kNoNode;
    for (const PendingNode::Item& i : items) {
      if (i.node != kNoNode && is_expr_kind(at.node(i.node).kind())) {
        inner = i.node;
        break;
      }
    }
    if (inner == kNoNode || items.size() != 3) return false;
    at = at.node(inner);
  }
  switch (at.kind()) {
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

Expected<NodeId> parse_expr_with(Parser& p, unsigned r) {
  Marker attrs = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  return parse_assoc(p, r, kAnyPrec, attrs);
}

namespace {

// `..`, `..x`, `..=x` where an operand starts: the range is the whole operand, whatever the
// precedence around it (`a + ..b` is `a + (..b)`, `-..x` is `-(..x)`). The attributes read
// since `attrs` are refused.
Expected<NodeId> parse_prefix_range(Parser& p, unsigned r, int len, Marker attrs) {
  if (p.start().token != attrs.token) {
    return p.error_at(p.state().base[attrs.token],
                      "attributes are not allowed on range expressions starting with `..`");
  }
  Marker m = p.start();
  for (int i = 0; i < len; ++i) p.bump();
  LW_TRY_STATUS(parse_range_end(p, r, len == 3));
  return p.finish(m, NodeKind::ExprRange);
}

}  // namespace

Expected<NodeId> parse_assoc(Parser& p, unsigned r, int min_prec, Marker attrs) {
  if (int len = peek_range_prefix(p)) return parse_prefix_range(p, r, len, attrs);
  LW_TRY(NodeId lhs, parse_prefix(p, r, attrs));
  return parse_assoc_rest(p, r, min_prec, lhs);
}

Expected<NodeId> parse_assoc_rest(Parser& p, unsigned r, int min_prec, NodeId lhs) {
  // Each operator wraps the expression so far: a loop of finished nodes, no recursion but for
  // the right operand.
  for (;;) {
    if ((r & kStmt) && is_block_like(p.node(lhs))) return lhs;
    std::optional<BinOp> op = peek_binop(p);
    if (!op || op->prec < min_prec) return lhs;
    if (op->kind == NodeKind::ExprBinary && op->prec == kCompare) {
      if (is_comparison(p.node(lhs))) return p.error("comparison operators cannot be chained");
      // `x<-1`: the compiler reads `<-` as one token, and refuses it.
      if (op->len == 1 && p.peek_punct("<-")) return p.error("unexpected token: `<-`");
    }
    // A condition's `let` stands alone or in a chain of `&&`: `let a = b || c` is an error.
    bool and_op = op->kind == NodeKind::ExprBinary && op->prec == kAnd;
    if ((r & kAllowLet) && !and_op) {
      NodeId let = chained_let(p.node(lhs));
      if (let != kNoNode) {
        return p.error_at(*p.node(let).begin(), "expected an expression, found `let` statement");
      }
    }
    Marker m = p.start_at(lhs);
    if (op->kind == NodeKind::ExprCast) {
      p.bump();
      LW_TRY_STATUS(parse_type_no_bounds(p));
    } else {
      for (int i = 0; i < op->len; ++i) p.bump();
      if (op->kind == NodeKind::ExprRange) {
        LW_TRY_STATUS(parse_range_end(p, r, op->len == 3));
        return p.finish(m, NodeKind::ExprRange);
      }
      // The right operand recurses (through every right-associative `=` of `a = b = c`).
      Parser::DepthGuard guard(p);
      if (!guard.ok()) return p.too_deep();
      int rhs_min = op->kind == NodeKind::ExprAssign ? op->prec : op->prec + 1;
      Marker attrs = p.start();
      LW_TRY_STATUS(parse_outer_attrs(p));
      unsigned rhs_r = r & ~(and_op ? kStmt : kStmt | kAllowLet);
      LW_TRY_STATUS(parse_assoc(p, rhs_r, rhs_min, attrs));
    }
    lhs = p.finish(m, op->kind);
  }
}

Expected<NodeId> parse_prefix(Parser& p, unsigned r, Marker attrs) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  const Token* t = p.peek();
  // The node begins with the attributes, then its operator.
  NodeKind kind = NodeKind::ExprUnary;
  bool prefix = false;
  if (t && t->is_punct()) {
    if (t->ch == '-' || t->ch == '!' || t->ch == '*') {
      kind = NodeKind::ExprUnary;
      prefix = true;
      p.bump();
    } else if (t->ch == '&') {
      kind = NodeKind::ExprRef;
      prefix = true;
      bool doubled = joint_with(*t, p.peek(1), '&');
      p.bump();
      // `&&x` is `& &x`: the inner `&` and what follows it are the operand's.
      if (!doubled) {
        if ((p.peek_keyword("raw") || p.peek_keyword("pin")) &&
            (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
          p.bump();
          p.bump();
        } else {
          p.eat_keyword("mut");
        }
      }
    }
  } else if (t && t->is_ident("box") && !t->raw) {
    kind = NodeKind::ExprBox;
    prefix = true;
    p.bump();
  }
  if (!prefix) {
    LW_TRY(NodeId e, parse_bottom(p, r));
    return parse_postfix(p, r, e, attrs);
  }
  Marker inner = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  if (int len = peek_range_prefix(p)) {
    LW_TRY_STATUS(parse_prefix_range(p, r & ~kAllowLet, len, inner));
  } else {
    LW_TRY_STATUS(parse_prefix(p, r & ~kAllowLet, inner));
  }
  return p.finish(attrs, kind);
}

}  // namespace exprs

Expected<NodeId> parse_expr(Parser& p) { return exprs::parse_expr_with(p, exprs::kNone); }

Expected<NodeId> parse_expr_no_struct(Parser& p, bool allow_let) {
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
