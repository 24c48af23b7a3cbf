// Functions: the signature and its parameters.
//
//   Signature = `const`? `async`? `gen`? `unsafe`? `safe`? Abi? `fn` ident Generics?
//               `(` params `)` ReturnType? WhereClause?
//   param     = Receiver | FnParam | Variadic | BareParam (2015 trait fns: a type alone)
#include "syntax/item_readers.h"

namespace lw::syn::items {

namespace {

bool peek_self_at(const Parser& p, size_t n) {
  return p.peek_keyword("self", n) && !p.peek_punct("::", n + 1);
}

// How many token trees a receiver's prefix takes before `self`, or -1 for no receiver:
// `self`, `mut self`, `&self`, `&mut self`, `&'a self`, `&'a mut self`, `&pin mut self`.
int receiver_prefix(const Parser& p) {
  if (peek_self_at(p, 0)) return 0;
  if (p.peek_keyword("mut") && peek_self_at(p, 1)) return 1;
  if (!p.peek_punct("&")) return -1;
  size_t n = 1;
  n += p.lifetime_trees(n);
  if (p.peek_keyword("pin", n) && (p.peek_keyword("mut", n + 1) || p.peek_keyword("const", n + 1)) &&
      peek_self_at(p, n + 2)) {
    return static_cast<int>(n + 2);
  }
  if (p.peek_keyword("mut", n)) ++n;
  return peek_self_at(p, n) ? static_cast<int>(n) : -1;
}

Expected<NodeId> parse_receiver(Parser& p, Marker param) {
  if (p.peek_punct("&")) {
    p.bump();
    if (p.peek_lifetime()) {
      LW_TRY_STATUS(parse_lifetime(p));
    }
    if (p.eat_keyword("pin")) p.bump();  // `mut` or `const`
    p.eat_keyword("mut");
  } else {
    p.eat_keyword("mut");
  }
  p.bump();  // self
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_type(p));
  }
  return p.finish(param, NodeKind::Receiver);
}

bool peek_variadic(const Parser& p) { return p.peek_punct("..."); }

// Whether the parameter at the cursor has a `:` of its own (outside `<...>`) before the next
// `,`: then it is `pattern: type`, else (in a trait) a type alone. A look at the tokens, with
// no trial parse, so that nested parameters cost no backtracking.
bool has_top_level_colon(const Parser& p) {
  int angle = 0;
  const Token* prev = nullptr;
  for (TokenCursor c = p.position().cursor; !c.eof(); prev = c.pos, c.bump_tree()) {
    const Token& t = c.peek();
    if (!t.is_punct()) continue;
    if (t.ch == ',' && angle == 0) return false;
    if (t.ch == '<') {
      ++angle;
    } else if (t.ch == '>') {
      bool arrow = prev && prev->is_punct() && prev->spacing == Spacing::Joint &&
                   (prev->ch == '-' || prev->ch == '=');
      if (!arrow && angle > 0) --angle;
    } else if (t.ch == ':' && angle == 0) {
      bool path_sep = (t.spacing == Spacing::Joint && c.pos + 1 != c.end &&
                       c.pos[1].is_punct(':')) ||
                      (prev && prev->is_punct(':') && prev->spacing == Spacing::Joint);
      if (!path_sep) return true;
    }
  }
  return false;
}

NodeId bump_variadic(Parser& p, Marker param) {
  p.bump();
  p.bump();
  p.bump();
  return p.finish(param, NodeKind::Variadic);
}

// After the pattern of a parameter: `:` and a type, or `:` `...`.
Expected<NodeId> parse_param_type(Parser& p, Marker param) {
  LW_TRY_STATUS(p.expect_punct(":"));
  if (peek_variadic(p)) return bump_variadic(p, param);
  LW_TRY_STATUS(parse_type(p));
  return p.finish(param, NodeKind::FnParam);
}

Expected<NodeId> parse_param(Parser& p, ItemContext ctx) {
  Marker param = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  if (receiver_prefix(p) >= 0) return parse_receiver(p, param);
  if (peek_variadic(p)) return bump_variadic(p, param);
  if (ctx == ItemContext::Trait && !has_top_level_colon(p)) {
    // A trait fn of 2015 may leave out the pattern: `fn f(u8, &str);`.
    LW_TRY_STATUS(parse_type(p));
    return p.finish(param, NodeKind::BareParam);
  }
  LW_TRY_STATUS(parse_pat_no_top_alt(p));
  return parse_param_type(p, param);
}

}  // namespace

Expected<NodeId> parse_signature_in(Parser& p, ItemContext ctx) {
  Marker sig = p.start();
  for (;;) {
    if (p.peek_keyword("const") || p.peek_keyword("async") || p.peek_keyword("unsafe") ||
        p.peek_keyword("safe") || p.peek_keyword("gen")) {
      p.bump();
    } else {
      break;
    }
  }
  if (p.peek_keyword("extern")) {
    LW_TRY_STATUS(parse_abi(p));
  }
  LW_TRY_STATUS(p.expect_keyword("fn"));
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics(p));
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_param(sub, ctx));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  LW_TRY_STATUS(parse_return_type(p, true));
  LW_TRY_STATUS(parse_where_clause(p));
  return p.finish(sig, NodeKind::Signature);
}

Expected<NodeId> parse_fn(Parser& p, ItemContext ctx, Marker item) {
  LW_TRY_STATUS(parse_signature_in(p, ctx));
  if (p.eat_punct(";")) return p.finish(item, NodeKind::ItemFn);
  if (!p.peek_block()) {
    Lookahead la = p.lookahead();
    la.group(Delimiter::Brace);
    la.punct(";");
    return la.error();
  }
  LW_TRY_STATUS(parse_block(p));
  return p.finish(item, NodeKind::ItemFn);
}

}  // namespace lw::syn::items

namespace lw::syn {

Expected<NodeId> parse_signature(Parser& p) {
  return items::parse_signature_in(p, ItemContext::Trait);
}

}  // namespace lw::syn
