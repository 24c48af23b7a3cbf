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

// Reads one field of either shape. With `named` false the name, the `:` and the default value are
// all skipped, so `pub u8` in a tuple struct is just a visibility and a type.
Expected<NodeId> parse_field(Parser& p, bool named) {
  Marker field = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  LW_TRY_STATUS(parse_visibility(p));
  if (named) {
    // `unsafe` is taken as a qualifier only when a name or `_` follows it; otherwise it stays at
    // the cursor for the name check below.
    if (p.peek_keyword("unsafe") && (p.peek_ident(1) || p.peek_keyword("_", 1))) {
      p.bump();  // unsafe fields
    }
    if (!p.eat_keyword("_")) LW_TRY_STATUS(p.expect_ident());
    LW_TRY_STATUS(p.expect_punct(":"));
  }
  LW_TRY_STATUS(parse_type(p));
  // In a tuple field the `=` is left unread, so `(u8 = 1)` fails in parse_fields, which wants a
  // `,` there.
  if (named && p.peek_punct("=")) {  // default field value
    p.bump();
    LW_TRY_STATUS(parse_expr(p));
  }
  return p.finish(field, NodeKind::FieldDef);
}

Expected<NodeId> parse_fields(Parser& p, bool named) {
  Marker fields = p.start();
  Delimiter d = named ? Delimiter::Brace : Delimiter::Parenthesis;
  LW_TRY_STATUS(p.group(d, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_field(sub, named));
      // The last field needs no comma, and a trailing one is accepted because the loop tests for
      // the end again; an empty group gives a node without fields.
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  return p.finish(fields, named ? NodeKind::FieldsNamed : NodeKind::FieldsUnnamed);
}

Status parse_generics_and_where(Parser& p) {
  LW_TRY_STATUS(parse_generics(p));
  LW_TRY_STATUS(parse_where_clause(p));
  return ok_status();
}

Expected<NodeId> parse_variant(Parser& p) {
  Marker v = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  // parse_visibility can leave an empty Visibility node, so it is called only when a keyword for
  // one is present; a plain variant gets no such child.
  if (p.peek_keyword("pub") || p.peek_keyword("crate")) {
    LW_TRY_STATUS(parse_visibility(p));
  }
  LW_TRY_STATUS(p.expect_ident());
  if (p.peek_group(Delimiter::Brace)) {
    LW_TRY_STATUS(parse_fields(p, true));
  } else if (p.peek_group(Delimiter::Parenthesis)) {
    LW_TRY_STATUS(parse_fields(p, false));
  }
  // The discriminant is read after any of the three shapes: `A = 1`, `B(u8) = 2`, `C {} = 3`.
  if (p.eat_punct("=")) {
    LW_TRY_STATUS(parse_expr(p));
  }
  return p.finish(v, NodeKind::Variant);
}

}  // namespace

// Expects the cursor on `struct`, which the dispatch has already checked, since the bump does not
// test it.
Expected<NodeId> parse_struct(Parser& p, Marker item) {
  p.bump();  // struct
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics(p));
  LW_TRY(NodeId wc, parse_where_clause(p));
  // A where clause before the fields rules out the tuple form. In `struct S<T>(T) where T: Copy;`
  // nothing is found here, and the clause is read after the parentheses.
  const bool where = wc != kNoNode;
  if (p.peek_group(Delimiter::Brace)) {
    LW_TRY_STATUS(parse_fields(p, true));
    return p.finish(item, NodeKind::ItemStruct);
  }
  if (p.peek_group(Delimiter::Parenthesis) && !where) {
    LW_TRY_STATUS(parse_fields(p, false));
    LW_TRY_STATUS(parse_where_clause(p));
    LW_TRY_STATUS(p.expect_punct(";"));
    return p.finish(item, NodeKind::ItemStruct);
  }
  if (p.eat_punct(";")) return p.finish(item, NodeKind::ItemStruct);
  // The error offers only what could still come: once a where clause has been read, neither
  // `where` nor `(` is listed.
  Lookahead la = p.lookahead();
  if (!where) la.keyword("where");
  la.group(Delimiter::Brace);
  if (!where) la.group(Delimiter::Parenthesis);
  la.punct(";");
  return la.error();
}

Expected<NodeId> parse_union(Parser& p, Marker item) {
  p.bump();  // union
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics_and_where(p));
  // Only braces are accepted, so `union U(u8);` fails on the group.
  LW_TRY_STATUS(parse_fields(p, true));
  return p.finish(item, NodeKind::ItemUnion);
}

Expected<NodeId> parse_enum(Parser& p, Marker item) {
  p.bump();  // enum
  LW_TRY_STATUS(p.expect_ident());
  LW_TRY_STATUS(parse_generics_and_where(p));
  LW_TRY_STATUS(p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_variant(sub));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  return p.finish(item, NodeKind::ItemEnum);
}

}  // namespace lw::syn::items
