// Structs, enums and unions, with their fields and variants.
//
//   ItemStruct    = `struct` ident Generics? (WhereClause? FieldsNamed
//                   | FieldsUnnamed WhereClause? `;` | WhereClause? `;`)
//   ItemEnum      = `enum` ident Generics? WhereClause? `{` (Variant `,`)* `}`
//   ItemUnion     = `union` ident Generics? WhereClause? FieldsNamed
//   FieldDef      = attrs Visibility (ident `:`)? type (`=` expr)?
//   Variant       = attrs ident (FieldsNamed | FieldsUnnamed)? (`=` expr)?
#include "syntax/item_readers.h"

namespace lw::syn::items {

namespace {

Status parse_field(Parser& p, bool named, Node& field) {
  LW_TRY_STATUS(parse_outer_attrs(p, field));
  LW_TRY(NodePtr vis, parse_visibility(p));
  field.add(std::move(vis));
  if (named) {
    if (p.peek_keyword("unsafe") && (p.peek_ident(1) || p.peek_keyword("_", 1))) {
      p.bump(field);  // unsafe fields
    }
    if (!p.eat_keyword("_", field)) LW_TRY_STATUS(p.expect_ident(field));
    LW_TRY_STATUS(p.expect_punct(":", field));
  }
  LW_TRY(NodePtr ty, parse_type(p));
  field.add(std::move(ty));
  if (named && p.peek_punct("=")) {  // default field value
    p.bump(field);
    LW_TRY(NodePtr value, parse_expr(p));
    field.add(std::move(value));
  }
  return ok_status();
}

Expected<NodePtr> parse_fields(Parser& p, bool named) {
  NodePtr fields = make_node(named ? NodeKind::FieldsNamed : NodeKind::FieldsUnnamed);
  Delimiter d = named ? Delimiter::Brace : Delimiter::Parenthesis;
  LW_TRY_STATUS(p.group(d, *fields, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      NodePtr field = make_node(NodeKind::FieldDef);
      LW_TRY_STATUS(parse_field(sub, named, *field));
      fields->add(std::move(field));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", *fields));
    }
    return ok_status();
  }));
  return fields;
}

Status add_generics_and_where(Parser& p, Node& item) {
  LW_TRY(NodePtr g, parse_generics(p));
  if (g) item.add(std::move(g));
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) item.add(std::move(wc));
  return ok_status();
}

Status add_where(Parser& p, Node& item) {
  LW_TRY(NodePtr wc, parse_where_clause(p));
  if (wc) item.add(std::move(wc));
  return ok_status();
}

Expected<NodePtr> parse_variant(Parser& p) {
  NodePtr v = make_node(NodeKind::Variant);
  LW_TRY_STATUS(parse_outer_attrs(p, *v));
  if (p.peek_keyword("pub") || p.peek_keyword("crate")) {
    LW_TRY(NodePtr vis, parse_visibility(p));
    v->add(std::move(vis));
  }
  LW_TRY_STATUS(p.expect_ident(*v));
  if (p.peek_group(Delimiter::Brace)) {
    LW_TRY(NodePtr f, parse_fields(p, true));
    v->add(std::move(f));
  } else if (p.peek_group(Delimiter::Parenthesis)) {
    LW_TRY(NodePtr f, parse_fields(p, false));
    v->add(std::move(f));
  }
  if (p.eat_punct("=", *v)) {
    LW_TRY(NodePtr disc, parse_expr(p));
    v->add(std::move(disc));
  }
  return v;
}

}  // namespace

Status parse_struct(Parser& p, Node& item) {
  item.kind = NodeKind::ItemStruct;
  p.bump(item);  // struct
  LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY(NodePtr g, parse_generics(p));
  if (g) item.add(std::move(g));
  LW_TRY_STATUS(add_where(p, item));
  if (p.peek_group(Delimiter::Brace)) {
    LW_TRY(NodePtr f, parse_fields(p, true));
    item.add(std::move(f));
    return ok_status();
  }
  if (p.peek_group(Delimiter::Parenthesis) && !item.child(NodeKind::WhereClause)) {
    LW_TRY(NodePtr f, parse_fields(p, false));
    item.add(std::move(f));
    LW_TRY_STATUS(add_where(p, item));
    return p.expect_punct(";", item);
  }
  if (p.eat_punct(";", item)) return ok_status();
  Lookahead la = p.lookahead();
  if (!item.child(NodeKind::WhereClause)) la.keyword("where");
  la.group(Delimiter::Brace);
  if (!item.child(NodeKind::WhereClause)) la.group(Delimiter::Parenthesis);
  la.punct(";");
  return la.error();
}

Status parse_union(Parser& p, Node& item) {
  item.kind = NodeKind::ItemUnion;
  p.bump(item);  // union
  LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY_STATUS(add_generics_and_where(p, item));
  LW_TRY(NodePtr f, parse_fields(p, true));
  item.add(std::move(f));
  return ok_status();
}

Status parse_enum(Parser& p, Node& item) {
  item.kind = NodeKind::ItemEnum;
  p.bump(item);  // enum
  LW_TRY_STATUS(p.expect_ident(item));
  LW_TRY_STATUS(add_generics_and_where(p, item));
  return p.group(Delimiter::Brace, item, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY(NodePtr v, parse_variant(sub));
      item.add(std::move(v));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", item));
    }
    return ok_status();
  });
}

}  // namespace lw::syn::items
