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

Expected<NodeId> parse_mod(Parser& p, Marker item) {
  p.eat_keyword("unsafe");
  LW_TRY_STATUS(p.expect_keyword("mod"));
  LW_TRY_STATUS(p.expect_ident());
  if (p.eat_punct(";")) return p.finish(item, NodeKind::ItemMod);
  if (!p.peek_group(Delimiter::Brace)) {
    Lookahead la = p.lookahead();
    la.punct(";");
    la.group(Delimiter::Brace);
    return la.error();
  }
  LW_TRY_STATUS(items::parse_item_braces(p, ItemContext::Module));
  return p.finish(item, NodeKind::ItemMod);
}

Expected<NodeId> parse_use_tree(Parser& p) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  Marker tree = p.start();
  if (p.peek_punct("::")) {
    p.bump();
    p.bump();
  }
  for (;;) {
    if (p.eat_punct("*")) return p.finish(tree, NodeKind::UseTree);
    if (p.peek_group(Delimiter::Brace)) {
      LW_TRY_STATUS(p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
        while (!sub.eof()) {
          LW_TRY_STATUS(parse_use_tree(sub));
          if (sub.eof()) break;
          LW_TRY_STATUS(sub.expect_punct(","));
        }
        return ok_status();
      }));
      return p.finish(tree, NodeKind::UseTree);
    }
    if (!peek_path_segment(p)) {
      LW_TRY_STATUS(p.expect_ident());  // gives the error
    }
    p.bump();
    if (p.peek_punct("::")) {
      p.bump();
      p.bump();
      continue;
    }
    if (p.eat_keyword("as")) {
      if (!p.eat_keyword("_")) LW_TRY_STATUS(p.expect_ident());
    }
    return p.finish(tree, NodeKind::UseTree);
  }
}

Expected<NodeId> parse_use(Parser& p, Marker item) {
  p.bump();  // use
  LW_TRY_STATUS(parse_use_tree(p));
  LW_TRY_STATUS(p.expect_punct(";"));
  return p.finish(item, NodeKind::ItemUse);
}

// `: type`, `= expr` and `;` of a const or static, then the item finished as `kind`.
Expected<NodeId> parse_const_rest(Parser& p, Marker item, NodeKind kind) {
  LW_TRY_STATUS(p.expect_punct(":"));
  LW_TRY_STATUS(parse_type(p));
  if (p.eat_punct("=")) {
    LW_TRY_STATUS(parse_expr(p));
  }
  LW_TRY_STATUS(parse_where_clause(p));
  LW_TRY_STATUS(p.expect_punct(";"));
  return p.finish(item, kind);
}

Expected<NodeId> parse_const(Parser& p, Marker item) {
  p.bump();  // const
  if (!p.eat_keyword("_")) LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics(p));
  return parse_const_rest(p, item, NodeKind::ItemConst);
}

Expected<NodeId> parse_static(Parser& p, Marker item) {
  if (!p.eat_keyword("unsafe")) p.eat_keyword("safe");
  LW_TRY_STATUS(p.expect_keyword("static"));
  p.eat_keyword("mut");
  LW_TRY_STATUS(p.expect_ident());
  return parse_const_rest(p, item, NodeKind::ItemStatic);
}

Expected<NodeId> parse_type_alias(Parser& p, Marker item) {
  p.bump();  // type
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics(p));
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_bounds(p));
  }
  LW_TRY_STATUS(parse_where_clause(p));
  if (p.eat_punct("=")) {
    LW_TRY_STATUS(parse_type(p));
    LW_TRY_STATUS(parse_where_clause(p));
  }
  LW_TRY_STATUS(p.expect_punct(";"));
  return p.finish(item, NodeKind::ItemType);
}

Expected<NodeId> parse_extern_crate(Parser& p, Marker item) {
  p.bump();  // extern
  p.bump();  // crate
  if (!p.eat_keyword("self")) LW_TRY_STATUS(p.expect_ident());
  if (p.eat_keyword("as")) {
    if (!p.eat_keyword("_")) LW_TRY_STATUS(p.expect_ident());
  }
  LW_TRY_STATUS(p.expect_punct(";"));
  return p.finish(item, NodeKind::ItemExternCrate);
}

// A macro invocation (or `macro_rules!` definition) as an item: `;` after a `()`/`[]` body,
// nothing after a `{}` body.
Expected<NodeId> parse_item_macro(Parser& p, Marker item) {
  LW_TRY(NodeId path, parse_path(p, PathStyle::Mod));
  LW_TRY(NodeId call, parse_macro_call_after_path(p, path));
  const PendingNode body = p.node(p.node(call).children().back());  // the TokenTrees
  const bool brace = !body.empty() && body.begin()->is_open(Delimiter::Brace);
  // `m! {};` at item level is an item and a stray `;`
  if (!brace) LW_TRY_STATUS(p.expect_punct(";"));
  return p.finish(item, NodeKind::ItemMacro);
}

Expected<NodeId> parse_macro2(Parser& p, Marker item) {
  p.bump();  // macro
  LW_TRY_STATUS(p.expect_ident());
  if (p.peek_group(Delimiter::Parenthesis)) LW_TRY_STATUS(p.token_trees());
  if (!p.peek_group(Delimiter::Brace)) return p.error("expected curly braces");
  LW_TRY_STATUS(p.token_trees());
  return p.finish(item, NodeKind::ItemMacro2);
}

}  // namespace

bool peek_item_start(const Parser& p, ItemContext ctx) {
  size_t n = visibility_len(p);
  if (n > 0) return true;
  if (default_at(p, 0, ctx)) return true;
  return classify(p, 0, ctx) != Form::None;
}

Expected<NodeId> parse_item_after_attrs(Parser& p, ItemContext ctx, Marker attrs) {
  const Marker item = attrs;  // the item begins with its attributes
  LW_TRY_STATUS(parse_visibility(p));
  if (default_at(p, 0, ctx)) p.bump();
  switch (classify(p, 0, ctx == ItemContext::Block ? ItemContext::Module : ctx)) {
    case Form::Fn: return items::parse_fn(p, ctx, item);
    case Form::Const: return parse_const(p, item);
    case Form::Static: return parse_static(p, item);
    case Form::Struct: return items::parse_struct(p, item);
    case Form::Enum: return items::parse_enum(p, item);
    case Form::Union: return items::parse_union(p, item);
    case Form::Trait: return items::parse_trait(p, item);
    case Form::Impl: return items::parse_impl(p, item);
    case Form::Mod: return parse_mod(p, item);
    case Form::Use: return parse_use(p, item);
    case Form::Type: return parse_type_alias(p, item);
    case Form::ExternCrate: return parse_extern_crate(p, item);
    case Form::ForeignMod: return items::parse_foreign_mod(p, item);
    case Form::MacroRules:
    case Form::MacroCall: return parse_item_macro(p, item);
    case Form::Macro2: return parse_macro2(p, item);
    case Form::None: break;
  }
  return p.error("expected item");
}

bool peek_impl(const Parser& p) {
  return classify(p, default_at(p, 0, ItemContext::Module) ? 1 : 0, ItemContext::Module) ==
         Form::Impl;
}

Expected<NodeId> parse_impl_head(Parser& p) {
  const Marker item = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  LW_TRY_STATUS(parse_visibility(p));
  if (!peek_impl(p)) return p.error("expected `impl`");
  if (p.peek_keyword("default")) p.bump();
  return items::parse_impl_head(p, item);
}

Expected<NodeId> parse_item(Parser& p, ItemContext ctx) {
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && !is_visibility_group(*g)) {
    // An item passed through a macro (`$item`): the item, its invisible delimiters around
    // its own tokens.
    const Marker outer = p.start();
    NodeKind kind = NodeKind::ItemMacro;
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY(NodeId inner, parse_item(sub, ctx));
      kind = sub.node(inner).kind();
      sub.dissolve(inner);  // made again below, the delimiters included
      return ok_status();
    }));
    return p.finish(outer, kind);
  }
  const Marker attrs = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  return parse_item_after_attrs(p, ctx, attrs);
}

}  // namespace lw::syn
