// Traits, trait aliases, impls and extern blocks: the items with a body of items.
//
//   ItemTrait      = `const`? `unsafe`? `auto`? `trait` ident Generics? (`:` bounds)?
//                    WhereClause? `{` inner-attrs items `}`
//   ItemTraitAlias = `trait` ident Generics? `=` bounds WhereClause? `;`
//   ItemImpl       = `unsafe`? `impl` Generics? `const`? (`!`? type `for`)? type
//                    WhereClause? `{` inner-attrs items `}`     (`impl Trait for ..` too)
//   ItemForeignMod = `unsafe`? Abi `{` inner-attrs foreign-items `}`
#include "syntax/item_readers.h"

namespace lw::syn::items {

namespace {

// Whether `impl <` starts generic parameters rather than a qualified self type
// (`impl <T as Tr>::A {}`): `<>`, `<#`, `<'a`, `<const`, `<T>`, `<T,`, `<T:`, `<T =`.
bool impl_generics_follow(const Parser& p) {
  if (!p.peek_punct("<")) return false;
  if (p.peek_punct(">", 1) || p.peek_punct("#", 1) || p.peek_lifetime(1) ||
      p.peek_keyword("const", 1)) {
    return true;
  }
  if (!p.peek_ident(1)) return false;
  return p.peek_punct(">", 2) || p.peek_punct(",", 2) ||
         (p.peek_punct(":", 2) && !p.peek_punct("::", 2)) || p.peek_punct("=", 2);
}

// An impl block up to the brace group of its items, as the content of the item being read.
Status read_impl_head(Parser& p) {
  while (!p.eof() && !p.peek_keyword("impl")) p.bump();  // const, unsafe
  LW_TRY_STATUS(p.expect_keyword("impl"));
  if (impl_generics_follow(p)) {
    LW_TRY_STATUS(parse_generics(p));
  }
  p.eat_keyword("const");
  if (p.peek_punct("!") && (peek_path_segment(p, 1) || p.peek_punct("::", 1))) p.bump();  // negative impl
  LW_TRY_STATUS(parse_type(p));
  if (p.eat_keyword("for")) {
    if (p.peek_punct("..")) {  // `impl Trait for .. {}`
      p.bump();
      p.bump();
    } else {
      LW_TRY_STATUS(parse_type(p));
    }
  }
  LW_TRY_STATUS(parse_where_clause(p));
  return ok_status();
}

}  // namespace

Status parse_item_braces(Parser& p, ItemContext ctx) {
  return p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub));
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_item(sub, ctx));
    }
    return ok_status();
  });
}

Expected<NodeId> parse_trait(Parser& p, Marker item) {
  while (!p.eof() && !p.peek_keyword("trait")) p.bump();  // const, unsafe, auto
  LW_TRY_STATUS(p.expect_keyword("trait"));
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics(p));
  if (p.peek_punct("=") && !p.peek_punct("==")) {
    p.bump();
    LW_TRY_STATUS(parse_bounds(p));
    LW_TRY_STATUS(parse_where_clause(p));
    LW_TRY_STATUS(p.expect_punct(";"));
    return p.finish(item, NodeKind::ItemTraitAlias);
  }
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_bounds(p));
  }
  LW_TRY_STATUS(parse_where_clause(p));
  LW_TRY_STATUS(parse_item_braces(p, ItemContext::Trait));
  return p.finish(item, NodeKind::ItemTrait);
}

Expected<NodeId> parse_impl_head(Parser& p, Marker item) {
  LW_TRY_STATUS(read_impl_head(p));
  return p.finish(item, NodeKind::ItemImpl);
}

Expected<NodeId> parse_impl(Parser& p, Marker item) {
  LW_TRY_STATUS(read_impl_head(p));
  LW_TRY_STATUS(parse_item_braces(p, ItemContext::Impl));
  return p.finish(item, NodeKind::ItemImpl);
}

Expected<NodeId> parse_foreign_mod(Parser& p, Marker item) {
  p.eat_keyword("unsafe");
  LW_TRY_STATUS(parse_abi(p));
  LW_TRY_STATUS(parse_item_braces(p, ItemContext::Foreign));
  return p.finish(item, NodeKind::ItemForeignMod);
}

}  // namespace lw::syn::items
