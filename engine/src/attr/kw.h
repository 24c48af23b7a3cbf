// The custom keywords of the attribute's argument list.
//
// The options of `#[instrument(...)]` are introduced by ten words that are not keywords of the
// language: `err`, `ret`, `name`, `skip`, `level`, `fields`, `parent`, `target`, `skip_all`
// and `follows_from`. Each is a type of its own here, `kw::name` and so on, whose value holds
// the span of the identifier it was read from, with three operations:
//
//   peek(p)       the next token is an identifier whose text is exactly the keyword (letter
//                 case matters, the whole identifier is compared, a raw `r#name` never
//                 matches); consumes nothing
//   display()     "`name`": how the lookahead lists the keyword among expected alternatives
//   read(p)       consumes the keyword and gives its span, or fails at the next token with
//                 "expected `name`" (at the end of a group the parser's end-of-input form)
//
// `lookahead(la)` is peek() recorded in a Lookahead under the display text.
#pragma once

#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/span.h"

namespace lw::attr::kw {

// The operations shared by every keyword, by the keyword's text.
bool peek(const syn::Parser& p, Kw word);
std::string display(std::string_view text);
Expected<Span> read(syn::Parser& p, Kw word);

// A keyword type: `Tag::text` is the keyword.
template <typename Tag>
struct Keyword {
  static constexpr std::string_view text = Tag::text;
  static constexpr Kw word = Kw(Tag::text);

  Span span;  // of the identifier the keyword was read from

  static bool peek(const syn::Parser& p) { return kw::peek(p, word); }
  static std::string display() { return kw::display(text); }
  static bool lookahead(syn::Lookahead& la) { return la.custom_keyword(word, display()); }
  static Expected<Keyword> read(syn::Parser& p) {
    LW_TRY(Span s, kw::read(p, word));
    return Keyword{s};
  }
};

namespace tag {
#define LW_ATTR_KEYWORD_TAG(word) \
  struct word {                   \
    static constexpr std::string_view text = #word; \
  };
LW_ATTR_KEYWORD_TAG(err)
LW_ATTR_KEYWORD_TAG(ret)
LW_ATTR_KEYWORD_TAG(name)
LW_ATTR_KEYWORD_TAG(skip)
LW_ATTR_KEYWORD_TAG(level)
LW_ATTR_KEYWORD_TAG(fields)
LW_ATTR_KEYWORD_TAG(parent)
LW_ATTR_KEYWORD_TAG(target)
LW_ATTR_KEYWORD_TAG(skip_all)
LW_ATTR_KEYWORD_TAG(follows_from)
#undef LW_ATTR_KEYWORD_TAG
}  // namespace tag

using err = Keyword<tag::err>;
using ret = Keyword<tag::ret>;
using name = Keyword<tag::name>;
using skip = Keyword<tag::skip>;
using level = Keyword<tag::level>;
using fields = Keyword<tag::fields>;
using parent = Keyword<tag::parent>;
using target = Keyword<tag::target>;
using skip_all = Keyword<tag::skip_all>;
using follows_from = Keyword<tag::follows_from>;

}  // namespace lw::attr::kw
