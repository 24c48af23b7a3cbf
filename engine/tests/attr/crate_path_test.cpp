// `crate = path`: the forms it reads, its errors, and the rewrite of the framework's path.
#include "attr/crate_path.h"

#include <gtest/gtest.h>

#include "attr/instrument_args.h"
#include "attr_test_util.h"
#include "tokens/lexer.h"

namespace lw::attr {
namespace {

using testing::parse_args;
using testing::text_of;

// Argument lists go through parse_args, and the path read is compared by token text and by the
// position of its first token; the last test calls replace_framework_path directly on a stream
// built by hand. Both parts depend on spans. A path given inside a string has its tokens placed at
// the literal, and the rewrite tells paths the expansion wrote from the user's by the call-site
// span.
TEST(CratePath, ReadsAPathOrAStringHoldingOne) {
  struct {
    const char* input;
    const char* path;
    const char* first_pos;  // of the path's first token
  } cases[] = {
      {"crate = facade::logweave", "facade :: logweave", "1:9"},
      {"crate = ::facade::logweave, ret", ":: facade :: logweave", "1:9"},
      {"crate = crate::reexports::logweave", "crate :: reexports :: logweave", "1:9"},
      {"crate = lw", "lw", "1:9"},
      {"skip_all, crate = \"facade::logweave\"", "facade :: logweave", "1:19"},
      {"crate = r\"::a::b\"", ":: a :: b", "1:9"},
  };
  for (const auto& c : cases) {
    auto p = parse_args(c.input);
    ASSERT_TRUE(p->ok()) << c.input << ": " << p->error();
    ASSERT_TRUE(p->args().crate_path.has_value()) << c.input;
    const TokenStream& path = *p->args().crate_path;
    EXPECT_EQ(text_of(path), c.path) << c.input;
    EXPECT_EQ(p->pos(path.tokens().front().span), c.first_pos) << c.input;
    EXPECT_TRUE(p->args().parse_warnings.empty()) << c.input;
  }
}

// An argument cut short is reported at the call site, as no token is left to point at. A string
// that holds no path, even one whose content does not lex, such as a lone quote, is reported at
// the literal. A repeat is reported at the second keyword: column 12 in `crate = a, crate = b`.
TEST(CratePath, Errors) {
  struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"crate = a, crate = b", "expected only a single `crate` argument @ 1:12"},
      {"crate", "unexpected end of input, expected `=` @ call site"},
      {"crate : a", "expected `=` @ 1:7"},
      {"crate = \"a + b\"", "expected a path, such as `facade::logweave` @ 1:9"},
      {"crate = \"\"", "expected a path, such as `facade::logweave` @ 1:9"},
      {"crate = \"a::\"", "expected a path, such as `facade::logweave` @ 1:9"},
      {"crate = \"\\\"\"", "expected a path, such as `facade::logweave` @ 1:9"},
      {"crate = 1", "expected identifier @ 1:9"},
  };
  for (const auto& c : cases) {
    auto p = parse_args(c.input);
    EXPECT_EQ(p->error(), c.error) << c.input;
  }
}

TEST(CratePath, RewritesOnlyThePathsTheExpansionWrote) {
  // Generated tokens carry the call-site span; the user's tokens their own.
  SpanTable spans;
  Expected<TokenStream> user = lex("::logweave::info!(); a::logweave::b", spans);
  ASSERT_TRUE(user.ok());
  Expected<TokenStream> generated =
      lex_with_span("::logweave::span!(x) { if ::logweave::Level::INFO } r#logweave",
                    Span::call_site());
  ASSERT_TRUE(generated.ok());
  TokenStream out = *generated;
  // The user's tokens follow directly after the generated ones, so the two `::logweave` spellings
  // differ only in their spans.
  out.append(*user);
  Expected<TokenStream> path = lex_with_span("facade::lw", Span::call_site());
  ASSERT_TRUE(path.ok());
  TokenStream rewritten = replace_framework_path(out, *path);
  EXPECT_EQ(text_of(rewritten),
            "facade :: lw :: span ! (x) {if facade :: lw :: Level :: INFO} r#logweave :: logweave "
            ":: info ! () ; a :: logweave :: b");
  // Each replacement turns three tokens (`:`, `:`, `logweave`) into four, which shifts the
  // delimiters behind it; the grown stream must still link up.
  EXPECT_TRUE(rewritten.relink());
}

}  // namespace
}  // namespace lw::attr
