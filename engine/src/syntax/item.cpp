// Items: recognising which item starts at the cursor, and the items without a body of their
// own (modules, `use`, consts, statics, type aliases, `extern crate`, macros). Functions,
// structs/enums/unions and traits/impls/extern blocks are in item_fn.cpp, item_adt.cpp and
// item_trait.cpp.
//
// Every item node holds its outer attributes, then a Visibility node (possibly empty), then
// a `default` token where there is one, then the item's own tokens.
//
// Contextual keywords are items only when followed by the right tokens (`union U`,
// `auto trait`, `default fn`, `safe fn`, `macro_rules! m`); in a block, `unsafe {`, `async {`,
// `const {`, `static ||` start expressions.
#include "syntax/item_readers.h"

namespace lw::syn {

namespace {

enum class Form {
  None, Fn, Const, Static, Struct, Enum, Union, Trait, Impl, Mod, Use, Type, ExternCrate,
  ForeignMod, MacroRules, Macro2, MacroCall,
};

// Whether the qualifiers at `n` lead to `fn`: `const async gen unsafe safe extern "abi" fn`.
bool fn_at(const Parser& p, size_t n) {
  for (;;) {
    const Token* t = p.peek(n);
    if (!t || !t->is_ident() || t->raw) return false;
    const Symbol s = t->text;
    if (s == "fn") return true;
    if (s == "const" || s == "async" || s == "unsafe" || s == "safe" || s == "gen") {
      ++n;
    } else if (s == "extern") {
      ++n;
      if (peek_abi_string(p, n)) ++n;
      return p.peek_keyword("fn", n);
    } else {
      return false;
    }
  }
}

bool trait_at(const Parser& p, size_t n) {
  if (p.peek_keyword("const", n)) ++n;
  if (p.peek_keyword("unsafe", n)) ++n;
  if (p.peek_keyword("auto", n)) ++n;
  return p.peek_keyword("trait", n);
}

bool foreign_mod_at(const Parser& p, size_t n) {
  if (!p.peek_keyword("extern", n)) return false;
  ++n;
  if (peek_abi_string(p, n)) ++n;
  return p.peek_group(Delimiter::Brace, n);
}

// Whether the name of a `const` or `static` item stands at `n`. A keyword of 2018 on is the
// name only before the item's `:` (`const try: u8`), not in `const async || ..`.
bool const_name_at(const Parser& p, size_t n) {
  if (!p.peek_ident(n)) return false;
  const Token* t = p.peek(n);
  if (t->raw || !is_edition_keyword(t->text)) return true;
  return p.peek_punct(":", n + 1) && !p.peek_punct("::", n + 1);
}

// Whether the tokens at `n` are a path followed by `!`: a macro invocation.
bool macro_call_at(const Parser& p, size_t n) {
  if (p.peek_punct("::", n)) n += 2;
  for (;;) {
    if (!peek_path_segment(p, n)) return false;
    ++n;
    if (p.peek_punct("::", n)) {
      n += 2;
      continue;
    }
    return p.peek_punct("!", n) && !p.peek_punct("!=", n);
  }
}

Form classify(const Parser& p, size_t n, ItemContext ctx) {
  if (fn_at(p, n)) return Form::Fn;
  const Token* t = p.peek(n);
  if (!t) return Form::None;
  if (t->is_ident() && !t->raw) {
    const Symbol s = t->text;
    if (s == "struct") return Form::Struct;
    if (s == "enum") return Form::Enum;
    if (s == "trait") return Form::Trait;
    if (s == "impl") return Form::Impl;
    if (s == "mod") return Form::Mod;
    if (s == "use") return Form::Use;
    if (s == "type") return Form::Type;
    if (s == "macro") return Form::Macro2;
    if (s == "const") {
      if (trait_at(p, n)) return Form::Trait;
      if (p.peek_keyword("impl", n + 1) || (p.peek_keyword("unsafe", n + 1) &&
                                            p.peek_keyword("impl", n + 2))) {
        return Form::Impl;
      }
      if (const_name_at(p, n + 1) || p.peek_keyword("_", n + 1)) return Form::Const;
      return Form::None;
    }
    if (s == "static") {
      if (p.peek_keyword("mut", n + 1)) return Form::Static;
      if (const_name_at(p, n + 1) && !p.peek_keyword("move", n + 1)) return Form::Static;
      return Form::None;
    }
    if (s == "unsafe") {
      if (p.peek_keyword("impl", n + 1)) return Form::Impl;
      if (trait_at(p, n)) return Form::Trait;
      if (foreign_mod_at(p, n + 1)) return Form::ForeignMod;
      if (p.peek_keyword("mod", n + 1)) return Form::Mod;
      if (p.peek_keyword("static", n + 1)) return Form::Static;
      return Form::None;
    }
    if (s == "safe") {
      return p.peek_keyword("static", n + 1) ? Form::Static : Form::None;
    }
    if (s == "extern") {
      if (p.peek_keyword("crate", n + 1)) return Form::ExternCrate;
      if (foreign_mod_at(p, n)) return Form::ForeignMod;
      return Form::None;
    }
    if (s == "union") {
      if (p.peek_ident(n + 1)) return Form::Union;
    } else if (s == "auto") {
      if (p.peek_keyword("trait", n + 1)) return Form::Trait;
    } else if (s == "macro_rules") {
      if (p.peek_punct("!", n + 1) && p.peek_any_ident(n + 2)) return Form::MacroRules;
    }
  }
  if (ctx != ItemContext::Block && macro_call_at(p, n)) return Form::MacroCall;
  return Form::None;
}

// The number of token trees of a visibility at the cursor.
size_t visibility_len(const Parser& p) {
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && is_visibility_group(*g)) {
    return 1;
  }
  if (p.peek_keyword("pub")) {
    const Token* g = p.peek(1);
    if (g && g->is_open(Delimiter::Parenthesis) && g->match >= 2 &&
        (g[1].is_ident("in") ||
         (g->match == 2 && (g[1].is_ident("crate") || g[1].is_ident("self") ||
                            g[1].is_ident("super"))))) {
      return 2;
    }
    return 1;
  }
  if (p.peek_keyword("crate") && !p.peek_punct("::", 1)) return 1;
  return 0;
}

bool default_at(const Parser& p, size_t n, ItemContext ctx) {
  if (!p.peek_keyword("default", n)) return false;
  Form f = classify(p, n + 1, ctx);
  return f != Form::None && f != Form::MacroCall;
}

Status add_generics(Parser& p, Node& item) {
  LW_TRY(NodePtr g, parse_generics(p));
  if (g) item.add(std::move(g));
  return ok_status();
}

Status add_where(Parser& p, Node& item) {
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) item.add(std::move(wc));
  return ok_status();
}

Status parse_mod(Parser& p, Node& item) {
  item.kind = NodeKind::ItemMod;
  p.eat_keyword("unsafe", item);
  LW_TRY_STATUS(p.expect_keyword("mod", item));
  LW_TRY_STATUS(p.expect_ident(item));
  if (p.eat_punct(";", item)) return ok_status();
  if (!p.peek_group(Delimiter::Brace)) {
    Lookahead la = p.lookahead();
    la.punct(";");
    la.group(Delimiter::Brace);
    return la.error();
  }
  return items::parse_item_braces(p, ItemContext::Module, item);
}

Expected<NodePtr> parse_use_tree(Parser& p) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  NodePtr tree = make_node(NodeKind::UseTree);
  if (p.peek_punct("::")) {
    p.bump(*tree);
    p.bump(*tree);
  }
  for (;;) {
    if (p.eat_punct("*", *tree)) return tree;
    if (p.peek_group(Delimiter::Brace)) {
      LW_TRY_STATUS(p.group(Delimiter::Brace, *tree, [&](Parser& sub) -> Status {
        while (!sub.eof()) {
          LW_TRY(NodePtr child, parse_use_tree(sub));
          tree->add(std::move(child));
          if (sub.eof()) break;
          LW_TRY_STATUS(sub.expect_punct(",", *tree));
        }
        return ok_status();
      }));
      return tree;
    }
    if (!peek_path_segment(p)) {
      LW_TRY_STATUS(p.expect_ident(*tree));  // gives the error
    }
    p.bump(*tree);
    if (p.peek_punct("::")) {
      p.bump(*tree);
      p.bump(*tree);
      continue;
    }
    if (p.eat_keyword("as", *tree)) {
      if (!p.eat_keyword("_", *tree)) LW_TRY_STATUS(p.expect_ident(*tree));
    }
    return tree;
  }
}

Status parse_use(Parser& p, Node& item) {
  item.kind = NodeKind::ItemUse;
  p.bump(item);  // use
  LW_TRY(NodePtr tree, parse_use_tree(p));
  item.add(std::move(tree));
  return p.expect_punct(";", item);
}

// `: type`, `= expr` and `;` of a const or static.
Status parse_const_rest(Parser& p, Node& item) {
  LW_TRY_STATUS(p.expect_punct(":", item));
  LW_TRY(NodePtr ty, parse_type(p));
  item.add(std::move(ty));
  if (p.eat_punct("=", item)) {
    LW_TRY(NodePtr value, parse_expr(p));
    item.add(std::move(value));
  }
  LW_TRY_STATUS(add_where(p, item));
  return p.expect_punct(";", item);
}

Status parse_const(Parser& p, Node& item) {
  item.kind = NodeKind::ItemConst;
  p.bump(item);  // const
  if (!p.eat_keyword("_", item)) LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY_STATUS(add_generics(p, item));
  return parse_const_rest(p, item);
}

Status parse_static(Parser& p, Node& item) {
  item.kind = NodeKind::ItemStatic;
  if (!p.eat_keyword("unsafe", item)) p.eat_keyword("safe", item);
  LW_TRY_STATUS(p.expect_keyword("static", item));
  p.eat_keyword("mut", item);
  LW_TRY_STATUS(p.expect_ident(item));
  return parse_const_rest(p, item);
}

Status parse_type_alias(Parser& p, Node& item) {
  item.kind = NodeKind::ItemType;
  p.bump(item);  // type
  LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY_STATUS(add_generics(p, item));
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(item);
    LW_TRY_STATUS(parse_bounds(p, item));
  }
  LW_TRY_STATUS(add_where(p, item));
  if (p.eat_punct("=", item)) {
    LW_TRY(NodePtr ty, parse_type(p));
    item.add(std::move(ty));
    LW_TRY_STATUS(add_where(p, item));
  }
  return p.expect_punct(";", item);
}

Status parse_extern_crate(Parser& p, Node& item) {
  item.kind = NodeKind::ItemExternCrate;
  p.bump(item);  // extern
  p.bump(item);  // crate
  if (!p.eat_keyword("self", item)) LW_TRY_STATUS(p.expect_ident(item));
  if (p.eat_keyword("as", item)) {
    if (!p.eat_keyword("_", item)) LW_TRY_STATUS(p.expect_ident(item));
  }
  return p.expect_punct(";", item);
}

// A macro invocation (or `macro_rules!` definition) as an item: `;` after a `()`/`[]` body,
// nothing after a `{}` body.
Status parse_item_macro(Parser& p, Node& item) {
  item.kind = NodeKind::ItemMacro;
  LW_TRY(NodePtr path, parse_path(p, PathStyle::Mod));
  LW_TRY(NodePtr call, parse_macro_call_after_path(p, std::move(path)));
  const Token* open = call->children.back().node->first_token();
  bool brace = open && open->is_open(Delimiter::Brace);
  item.add(std::move(call));
  if (brace) return ok_status();  // `m! {};` at item level is an item and a stray `;`
  return p.expect_punct(";", item);
}

Status parse_macro2(Parser& p, Node& item) {
  item.kind = NodeKind::ItemMacro2;
  p.bump(item);  // macro
  LW_TRY_STATUS(p.expect_ident(item));
  if (p.peek_group(Delimiter::Parenthesis)) LW_TRY_STATUS(p.token_trees(item));
  if (!p.peek_group(Delimiter::Brace)) return p.error("expected curly braces");
  return p.token_trees(item);
}

}  // namespace

bool peek_item_start(const Parser& p, ItemContext ctx) {
  size_t n = visibility_len(p);
  if (n > 0) return true;
  if (default_at(p, 0, ctx)) return true;
  return classify(p, 0, ctx) != Form::None;
}

Expected<NodePtr> parse_item_after_attrs(Parser& p, ItemContext ctx, Node attrs) {
  NodePtr item = make_node(NodeKind::ItemMacro);
  item->children = std::move(attrs.children);
  LW_TRY(NodePtr vis, parse_visibility(p));
  item->add(std::move(vis));
  if (default_at(p, 0, ctx)) p.bump(*item);
  Status st = ok_status();
  switch (classify(p, 0, ctx == ItemContext::Block ? ItemContext::Module : ctx)) {
    case Form::Fn: st = items::parse_fn(p, ctx, *item); break;
    case Form::Const: st = parse_const(p, *item); break;
    case Form::Static: st = parse_static(p, *item); break;
    case Form::Struct: st = items::parse_struct(p, *item); break;
    case Form::Enum: st = items::parse_enum(p, *item); break;
    case Form::Union: st = items::parse_union(p, *item); break;
    case Form::Trait: st = items::parse_trait(p, *item); break;
    case Form::Impl: st = items::parse_impl(p, *item); break;
    case Form::Mod: st = parse_mod(p, *item); break;
    case Form::Use: st = parse_use(p, *item); break;
    case Form::Type: st = parse_type_alias(p, *item); break;
    case Form::ExternCrate: st = parse_extern_crate(p, *item); break;
    case Form::ForeignMod: st = items::parse_foreign_mod(p, *item); break;
    case Form::MacroRules:
    case Form::MacroCall: st = parse_item_macro(p, *item); break;
    case Form::Macro2: st = parse_macro2(p, *item); break;
    case Form::None: return p.error("expected item");
  }
  if (!st.ok()) return std::move(st).error();
  return item;
}

bool peek_impl(const Parser& p) {
  return classify(p, default_at(p, 0, ItemContext::Module) ? 1 : 0, ItemContext::Module) ==
         Form::Impl;
}

Expected<NodePtr> parse_impl_head(Parser& p) {
  NodePtr item = make_node(NodeKind::ItemImpl);
  LW_TRY_STATUS(parse_outer_attrs(p, *item));
  LW_TRY(NodePtr vis, parse_visibility(p));
  item->add(std::move(vis));
  if (!peek_impl(p)) return p.error("expected `impl`");
  if (p.peek_keyword("default")) p.bump(*item);
  LW_TRY_STATUS(items::parse_impl_head(p, *item));
  return item;
}

Expected<NodePtr> parse_item(Parser& p, ItemContext ctx) {
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && !is_visibility_group(*g)) {
    {
      // An item passed through a macro (`$item`): the item, its invisible delimiters around
      // its own tokens.
      Node delims(NodeKind::ItemMacro);
      NodePtr inner;
      LW_TRY_STATUS(p.group(Delimiter::None, delims, [&](Parser& sub) -> Status {
        LW_TRY(NodePtr item, parse_item(sub, ctx));
        inner = std::move(item);
        return ok_status();
      }));
      inner->children.insert(inner->children.begin(), std::move(delims.children[0]));
      inner->children.push_back(std::move(delims.children[1]));
      return inner;
    }
  }
  Node attrs(NodeKind::ItemMacro);
  LW_TRY_STATUS(parse_outer_attrs(p, attrs));
  return parse_item_after_attrs(p, ctx, std::move(attrs));
}

}  // namespace lw::syn
