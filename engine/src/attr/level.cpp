/*
 * Reads a `level = value` option into one of five fixed levels or a path the user wrote, and
 * writes it back as tokens. Level::parse chooses the form from the token after the `=`; literals
 * are matched through tables that share one index, and to_tokens uses that index again to name the
 * constant.
 */
#include "attr/level.h"

#include <array>
#include <cassert>
#include <string_view>

#include "attr/lit_value.h"
#include "attr/sink.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "tokens/quote.h"

namespace lw::attr {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The three tables run in step with the first five values of Level::Kind: index 3 is Warn, "warn"
// and "WARN". A change of order must be made in the enum and in all three.
constexpr std::array<Level::Kind, 5> kFixed = {Level::Trace, Level::Debug, Level::Info,
                                               Level::Warn, Level::Error};
constexpr std::array<std::string_view, 5> kNames = {"trace", "debug", "info", "warn", "error"};
constexpr std::array<std::string_view, 5> kConstants = {"TRACE", "DEBUG", "INFO", "WARN",
                                                        "ERROR"};

}  // namespace

Level::Level(Kind k) : kind_(k) { assert(k != Path); }

Level Level::from_path(syn::Tree path) {
  // The constructor asserts against Path, so a fixed kind stands in until the real kind and its
  // tree are set.
  Level lv(Trace);
  lv.kind_ = Path;
  lv.path_ = std::move(path);
  return lv;
}

Expected<Level> Level::parse(syn::Parser& p) {
  LW_TRY_STATUS(p.expect_keyword("level"));
  LW_TRY_STATUS(p.expect_punct("="));
  if (syn::peek_path_group(p)) {  // `level = $l` for a `$l:path` or `$l:expr` such as `Level::WARN`
    LW_TRY(syn::Tree path, syn::as_tree(p, syn::parse_path(p, syn::PathStyle::Type)));
    return from_path(std::move(path));
  }
  syn::Lookahead la = p.lookahead();
  if (la.lit_str()) {
    std::optional<std::string> value = lit_str_value(take_tree(p));
    for (size_t i = 0; value && i < kNames.size(); ++i) {
      if (equals_ignoring_ascii_case(*value, kNames[i])) return Level(kFixed[i]);
    }
    return p.error(kUnknownLevelMessage);
  }
  if (la.lit_int()) {
    std::optional<uint64_t> value = lit_int_value(take_tree(p));
    // The number is one more than the table index: 4 gives kFixed[3], which is Warn, while 0 and 6
    // match nothing and end in the error.
    for (uint64_t n = 1; value && n <= 5; ++n) {
      if (*value == n) return Level(kFixed[n - 1]);
    }
    return p.error(kUnknownLevelMessage);
  }
  if (la.ident()) {
    LW_TRY(syn::Tree path, syn::as_tree(p, syn::parse_path(p, syn::PathStyle::Type)));
    return from_path(std::move(path));
  }
  return la.error();
}

void Level::to_tokens(TokenStream& out) const {
  // A path must return before the lookup below: its kind is 5, one past the last index of
  // kConstants.
  if (kind_ == Path) {
    if (path_) path_->root().print(out);
    return;
  }
  quote_into(out, Span::call_site(), "::logweave::Level::#level",
             {{"level", QArg::ident(kConstants[kind_])}});
}

TokenStream Level::tokens() const {
  TokenStream out;
  to_tokens(out);
  return out;
}

}  // namespace lw::attr
