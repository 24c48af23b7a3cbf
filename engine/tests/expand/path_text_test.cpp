/*
 * Checks path_to_string on parsed source: a row is lexed, parsed as a type or an expression, and
 * its rendered text is compared with the segments joined by `::`. Leading colons, generic
 * arguments and the `<T as Tr>` part must be gone, while raw identifiers keep their `r#`. Type
 * rows are rendered twice, from the type node and from the Path inside it.
 */
#include "expand/path_text.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::lex_source;

TEST(PathToString, RendersSegmentsWithoutLeadingColonsOrArguments) {
  struct Case {
    const char* type;
    const char* text;
  } cases[] = {
      {"a::b::c", "a::b::c"},
      {"::a", "a"},
      {"r#type", "r#type"},
      {"a::r#fn::c", "a::r#fn::c"},
      {"::std::boxed::Box::pin", "std::boxed::Box::pin"},
      {"Vec::<u8>::new", "Vec::new"},
      {"Box<T>", "Box"},
      {"Fn(u8) -> u8", "Fn"},
      {"self::inner", "self::inner"},
      {"Self", "Self"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.type);
    syn::Tree ty = testing::parse_type_node(src->tokens);
    // ASSERT leaves the test body, so the rows after one that doesn't parse are not run.
    ASSERT_TRUE(ty) << c.type;
    EXPECT_EQ(path_to_string(ty.root()), c.text) << c.type;
    // The Path node itself gives the same.
    syn::Path path = ty.root().cast<syn::TypePath>().path();
    ASSERT_TRUE(path) << c.type;
    EXPECT_EQ(path_to_string(path), c.text) << c.type;
  }
}

TEST(PathToString, ExpressionPaths) {
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"Box::pin", "Box::pin"},
      {"Box::<T>::pin", "Box::pin"},
      {"::std::boxed::Box::pin", "std::boxed::Box::pin"},
      {"inner::<T>", "inner"},
      {"<T as Tr>::f", "f"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.expr);
    syn::Tree e = testing::parse_expr_node(src->tokens);
    ASSERT_TRUE(e) << c.expr;
    EXPECT_EQ(path_to_string(e.root()), c.text) << c.expr;
  }
}

}  // namespace
}  // namespace lw::expand
