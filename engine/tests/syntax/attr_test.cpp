// Attributes (outer, inner, meta forms) and visibility.
#include <gtest/gtest.h>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_with;
using testing::round_trips;

// The attribute readers return a status and no node, so a File node opened before them collects
// the attributes as its children. A failing reader leaves the lambda early with its error.
testing::Parsed parse_attrs_src(std::string_view s, bool inner) {
  return parse_with(s, [inner](Parser& p) -> Expected<NodeId> {
    Marker holder = p.start();
    LW_TRY_STATUS(inner ? parse_inner_attrs(p) : parse_outer_attrs(p));
    return p.finish(holder, NodeKind::File);
  });
}

// Like parse_attrs_src, this needs a parent node, here FieldDef, because parse_visibility returns
// just a status.
testing::Parsed parse_vis_src(std::string_view s) {
  // The visibility, then whatever follows as one type (for `pub (A, B)` in tuple fields).
  return parse_with(s, [](Parser& p) -> Expected<NodeId> {
    Marker holder = p.start();
    LW_TRY_STATUS(parse_visibility(p));
    // The type is read only if tokens remain, so `pub` by itself is accepted. In `pub (A, B)` the
    // parentheses must still be there for this call, which shows that the visibility reader didn't
    // consume them.
    if (!p.eof()) LW_TRY_STATUS(parse_type(p));
    return p.finish(holder, NodeKind::FieldDef);
  });
}

struct Case {
  const char* source;
  const char* expected;
};

// After the path comes nothing, one bracketed group, or `=` and a value. The group stays a list of
// raw tokens: in `derive(Clone, Debug)` the names are not read as paths. `unsafe(...)` has the
// same shape as other attributes, with `unsafe` as its path.
TEST(AttrTest, OuterAttributeForms) {
  const Case cases[] = {
      {"#[inline]", "(File (Attribute # [ (Meta (Path (PathSegment inline))) ]))"},
      {"#[derive(Clone, Debug)]",
       "(File (Attribute # [ (Meta (Path (PathSegment derive)) (TokenTrees ( Clone , Debug ))) "
       "]))"},
      {"#[doc = \"text\"]",
       "(File (Attribute # [ (Meta (Path (PathSegment doc)) = (ExprLit \"text\")) ]))"},
      {"#[rustfmt::skip]",
       "(File (Attribute # [ (Meta (Path (PathSegment rustfmt) :: (PathSegment skip))) ]))"},
      {"#[unsafe(no_mangle)]",
       "(File (Attribute # [ (Meta (Path (PathSegment unsafe)) (TokenTrees ( no_mangle ))) ]))"},
      {"#[cfg_attr(x, y)] #[a] #[b{}]",
       "(File (Attribute # [ (Meta (Path (PathSegment cfg_attr)) (TokenTrees ( x , y ))) ]) "
       "(Attribute # [ (Meta (Path (PathSegment a))) ]) (Attribute # [ (Meta (Path "
       "(PathSegment b)) (TokenTrees { })) ]))"},
      {"#[::a::b[1]]",
       "(File (Attribute # [ (Meta (Path :: (PathSegment a) :: (PathSegment b)) (TokenTrees [ "
       "1 ])) ]))"},
  };
  for (const Case& c : cases) {
    auto r = parse_attrs_src(c.source, false);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// The value after `=` may be a macro call, not just a literal, so the test asks for an expression
// child of whatever kind.
TEST(AttrTest, ValueIsAnExpression) {
  auto r = parse_attrs_src("#[path = concat!(\"a\", \"b\")]", false);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const NodeRef meta = r.get().child(NodeKind::Attribute).child(NodeKind::Meta);
  EXPECT_TRUE(meta.child_if(is_expr_kind));
  EXPECT_TRUE(round_trips(r));
}

// A `//!` comment reads as the attribute `#![doc = " Docs"]`. The space after the slashes belongs
// to the text.
TEST(AttrTest, InnerAttributesAndDocComments) {
  auto r = parse_attrs_src("#![allow(x)]\n//! Docs\n#![no_std]", true);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(dump(r.get()),
            "(File (Attribute # ! [ (Meta (Path (PathSegment allow)) (TokenTrees ( x ))) ]) "
            "(Attribute # ! [ (Meta (Path (PathSegment doc)) = (ExprLit \" Docs\")) ]) (Attribute "
            "# ! [ (Meta (Path (PathSegment no_std))) ]))");
  EXPECT_TRUE(round_trips(r));
  // Outer attribute readers stop at an inner attribute, and the other way round.
  auto outer = parse_attrs_src("#![a]", false);
  // The reader takes nothing, so the first token is left over and is reported at 1:1.
  EXPECT_EQ(error_of(outer), "1:1: unexpected token");
  auto inner = parse_attrs_src("#[a]", true);
  EXPECT_EQ(error_of(inner), "1:1: unexpected token");
}

// Without a visibility there is still an empty Visibility node, so the first child of the FieldDef
// is the same in all rows. Whether `crate` is a visibility depends on the next token: alone it is
// one, but in `crate::A` it begins the type's path. Likewise `pub(crate)` is a restriction and
// `pub (crate::A)` is `pub` with a parenthesized type.
TEST(AttrTest, Visibility) {
  const Case cases[] = {
      {"", "(FieldDef (Visibility))"},
      {"pub", "(FieldDef (Visibility pub))"},
      {"pub(crate)", "(FieldDef (Visibility pub ( crate )))"},
      {"pub(self)", "(FieldDef (Visibility pub ( self )))"},
      {"pub(super)", "(FieldDef (Visibility pub ( super )))"},
      {"pub(in crate::a)",
       "(FieldDef (Visibility pub ( in (Path (PathSegment crate) :: (PathSegment a)) )))"},
      {"crate", "(FieldDef (Visibility crate))"},
      // In a tuple struct field, `pub (A, B)` is `pub` and then a tuple type.
      {"pub (A, B)",
       "(FieldDef (Visibility pub) (TypeTuple ( (TypePath (Path (PathSegment A))) , (TypePath "
       "(Path (PathSegment B))) )))"},
      {"pub (crate::A)",
       "(FieldDef (Visibility pub) (TypeParen ( (TypePath (Path (PathSegment crate) :: "
       "(PathSegment A))) )))"},
      {"crate::A",
       "(FieldDef (Visibility) (TypePath (Path (PathSegment crate) :: (PathSegment A))))"},
  };
  for (const Case& c : cases) {
    auto r = parse_vis_src(c.source);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// When the tokens inside brackets run out, the error is placed at the closing bracket: column 3 in
// `#[]` and column 6 in `#[a =]`. In `#[a::]` it stands at the `::` in column 4, which no segment
// follows.
TEST(AttrTest, ErrorsWithPositions) {
  const Case cases[] = {
      {"#[]", "1:3: unexpected end of input, expected ident"},
      {"#[a::]", "1:4: unexpected token, expected `]`"},
      {"#[a b]", "1:5: unexpected token, expected `]`"},
      {"#[a =]", "1:6: unexpected end of input, expected an expression"},
      {"#[1]", "1:3: expected ident"},
  };
  for (const Case& c : cases) {
    auto r = parse_attrs_src(c.source, false);
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
  auto v = parse_vis_src("pub(in)");
  EXPECT_EQ(error_of(v), "1:7: unexpected end of input, expected identifier");
}

}  // namespace
}  // namespace lw::syn
