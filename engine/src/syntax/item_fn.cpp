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

Status parse_receiver(Parser& p, Node& param) {
  param.kind = NodeKind::Receiver;
  if (p.peek_punct("&")) {
    p.bump(param);
    if (p.peek_lifetime()) {
      LW_TRY(NodePtr lt, parse_lifetime(p));
      param.add(std::move(lt));
    }
    if (p.eat_keyword("pin", param)) p.bump(param);  // `mut` or `const`
    p.eat_keyword("mut", param);
  } else {
    p.eat_keyword("mut", param);
  }
  p.bump(param);  // self
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(param);
    LW_TRY(NodePtr ty, parse_type(p));
    param.add(std::move(ty));
  }
  return ok_status();
}

bool peek_variadic(const Parser& p) { return p.peek_punct("..."); }

// Whether the parameter at the cursor has a `:` of its own (outside `<...>`) before the next
// `,`: then it is `pattern: type`, else (in a trait) a type alone. A look at the tokens, with
// no trial parse, so that nested parameters cost no backtracking.
bool has_top_level_colon(const Parser& p) {
  int angle = 0;
  const Token* prev = nullptr;
  for (TokenCursor c = p.position(); !c.eof(); prev = c.pos, c.bump_tree()) {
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

void bump_variadic(Parser& p, Node& param) {
  param.kind = NodeKind::Variadic;
  p.bump(param);
  p.bump(param);
  p.bump(param);
}

// After the pattern of a parameter: `:` and a type, or `:` `...`.
Status parse_param_type(Parser& p, Node& param) {
  LW_TRY_STATUS(p.expect_punct(":", param));
  if (peek_variadic(p)) {
    bump_variadic(p, param);
    return ok_status();
  }
  LW_TRY(NodePtr ty, parse_type(p));
  param.add(std::move(ty));
  return ok_status();
}

Status parse_param(Parser& p, ItemContext ctx, Node& param) {
  LW_TRY_STATUS(parse_outer_attrs(p, param));
  if (receiver_prefix(p) >= 0) return parse_receiver(p, param);
  if (peek_variadic(p)) {
    bump_variadic(p, param);
    return ok_status();
  }
  param.kind = NodeKind::FnParam;
  if (ctx == ItemContext::Trait && !has_top_level_colon(p)) {
    // A trait fn of 2015 may leave out the pattern: `fn f(u8, &str);`.
    param.kind = NodeKind::BareParam;
    LW_TRY(NodePtr ty, parse_type(p));
    param.add(std::move(ty));
    return ok_status();
  }
  LW_TRY(NodePtr pat, parse_pat_no_top_alt(p));
  param.add(std::move(pat));
  return parse_param_type(p, param);
}

}  // namespace

Expected<NodePtr> parse_signature_in(Parser& p, ItemContext ctx) {
  NodePtr sig = make_node(NodeKind::Signature);
  for (;;) {
    if (p.peek_keyword("const") || p.peek_keyword("async") || p.peek_keyword("unsafe") ||
        p.peek_keyword("safe") || p.peek_keyword("gen")) {
      p.bump(*sig);
    } else {
      break;
    }
  }
  if (p.peek_keyword("extern")) {
    LW_TRY(NodePtr abi, parse_abi(p));
    sig->add(std::move(abi));
  }
  LW_TRY_STATUS(p.expect_keyword("fn", *sig));
  LW_TRY_STATUS(p.expect_ident(*sig));
  LW_TRY(NodePtr generics, parse_generics(p));
  if (generics) sig->add(std::move(generics));
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *sig, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      NodePtr param = make_node(NodeKind::FnParam);
      LW_TRY_STATUS(parse_param(sub, ctx, *param));
      sig->add(std::move(param));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", *sig));
    }
    return ok_status();
  }));
  LW_TRY(NodePtr ret, parse_return_type(p, true));
  if (ret) sig->add(std::move(ret));
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) sig->add(std::move(wc));
  return sig;
}

Status parse_fn(Parser& p, ItemContext ctx, Node& item) {
  item.kind = NodeKind::ItemFn;
  LW_TRY(NodePtr sig, parse_signature_in(p, ctx));
  item.add(std::move(sig));
  if (p.eat_punct(";", item)) return ok_status();
  if (!p.peek_block()) {
    Lookahead la = p.lookahead();
    la.group(Delimiter::Brace);
    la.punct(";");
    return la.error();
  }
  LW_TRY(NodePtr body, parse_block(p));
  item.add(std::move(body));
  return ok_status();
}

}  // namespace lw::syn::items

namespace lw::syn {

Expected<NodePtr> parse_signature(Parser& p) {
  return items::parse_signature_in(p, ItemContext::Trait);
}

}  // namespace lw::syn
