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

}  // namespace

Status parse_item_braces(Parser& p, ItemContext ctx, Node& into) {
  return p.group(Delimiter::Brace, into, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub, into));
    while (!sub.eof()) {
      LW_TRY(NodePtr item, parse_item(sub, ctx));
      into.add(std::move(item));
    }
    return ok_status();
  });
}

Status parse_trait(Parser& p, Node& item) {
  item.kind = NodeKind::ItemTrait;
  while (!p.eof() && !p.peek_keyword("trait")) p.bump(item);  // const, unsafe, auto
  LW_TRY_STATUS(p.expect_keyword("trait", item));
  LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY(NodePtr g, parse_generics(p));
  if (g) item.add(std::move(g));
  if (p.peek_punct("=") && !p.peek_punct("==")) {
    item.kind = NodeKind::ItemTraitAlias;
    p.bump(item);
    LW_TRY_STATUS(parse_bounds(p, item));
    LW_TRY(NodePtr wc, parse_where_clause(p));
    if (wc) item.add(std::move(wc));
    return p.expect_punct(";", item);
  }
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(item);
    LW_TRY_STATUS(parse_bounds(p, item));
  }
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) item.add(std::move(wc));
  return parse_item_braces(p, ItemContext::Trait, item);
}

Status parse_impl_head(Parser& p, Node& item) {
  item.kind = NodeKind::ItemImpl;
  while (!p.eof() && !p.peek_keyword("impl")) p.bump(item);  // const, unsafe
  LW_TRY_STATUS(p.expect_keyword("impl", item));
  if (impl_generics_follow(p)) {
    LW_TRY(NodePtr g, parse_generics(p));
    item.add(std::move(g));
  }
  p.eat_keyword("const", item);
  if (p.peek_punct("!") && (peek_path_segment(p, 1) || p.peek_punct("::", 1))) p.bump(item);  // negative impl
  LW_TRY(NodePtr first, parse_type(p));
  item.add(std::move(first));
  if (p.eat_keyword("for", item)) {
    if (p.peek_punct("..")) {  // `impl Trait for .. {}`
      p.bump(item);
      p.bump(item);
    } else {
      LW_TRY(NodePtr self_ty, parse_type(p));
      item.add(std::move(self_ty));
    }
  }
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) item.add(std::move(wc));
  return ok_status();
}

Status parse_impl(Parser& p, Node& item) {
  LW_TRY_STATUS(parse_impl_head(p, item));
  return parse_item_braces(p, ItemContext::Impl, item);
}

Status parse_foreign_mod(Parser& p, Node& item) {
  item.kind = NodeKind::ItemForeignMod;
  p.eat_keyword("unsafe", item);
  LW_TRY(NodePtr abi, parse_abi(p));
  item.add(std::move(abi));
  return parse_item_braces(p, ItemContext::Foreign, item);
}

}  // namespace lw::syn::items
