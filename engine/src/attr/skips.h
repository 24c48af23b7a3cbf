// `Skips`: the parameters named in `skip(a, b, ...)`, which are not recorded as span fields;
// and every check of `skip` and `skip_all`: as options (given once, not both), of the list (no
// name twice), and against the parameters (every name is one).
#pragma once

#include <map>  // and std::less, which <functional> would bring with much more
#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

// The message when a name of `skip(...)` is no parameter, at that name.
inline constexpr std::string_view kSkipErrorMessage = "attempting to skip non-existent parameter";

class Skips {
 public:
  // By their text (`Token::ident_text`, so `r#type` and `type` differ), each with its token
  // and span from the list. The map's order (by text) is not the order the user wrote and no
  // reader may depend on it.
  using Map = std::map<std::string, Token, std::less<>>;

  // Reads `skip(...)` from a cursor standing on the keyword `skip` (the keyword itself is
  // optional here: the caller has tested it). Then, in order:
  //   - a parenthesis group must follow: "expected parentheses" at the next token;
  //   - its whole content is read as identifiers (keywords included) separated by `,`, with
  //     an optional trailing `,`: "expected ident" at a token that is not an identifier,
  //     "expected `,`" at a token other than `,` after an identifier;
  //   - then the set is built in list order: a name already in it gives "tried to skip the
  //     same field twice" at the later identifier.
  // Consumes the keyword and the group, nothing after them.
  static Expected<Skips> parse(syn::Parser& p);
  // The option `skip(...)` at the cursor, after the arguments before it gave `before` and
  // `skip_all_before`: "expected only a single `skip` argument" after a `skip` that named
  // something (`skip()` does not count), "expected either `skip` or `skip_all` argument" after
  // `skip_all`, both at the keyword; then `parse`.
  static Expected<Skips> parse_option(syn::Parser& p, const Skips& before, bool skip_all_before);
  // The checks of the option `skip_all` at the cursor (which is not moved): "expected only a
  // single `skip_all` argument" after `skip_all`, "expected either `skip` or `skip_all`
  // argument" after a `skip` that named something.
  static Status check_skip_all(const syn::Parser& p, const Skips& before, bool skip_all_before);

  bool empty() const { return idents_.empty(); }
  size_t size() const { return idents_.size(); }
  bool contains(std::string_view text) const { return idents_.count(text) != 0; }
  // The identifier whose text is `text`, or null.
  const Token* find(std::string_view text) const;
  const Map& idents() const { return idents_; }
  // The first identifier, in the map's order, whose text `is_param` does not accept: the one
  // that the skip error (kSkipErrorMessage) is reported at; null when every name is a parameter.
  template <typename IsParam>
  const Token* first_unmatched(const IsParam& is_param) const {
    for (const auto& [text, ident] : idents_) {
      if (!is_param(text)) return &ident;
    }
    return nullptr;
  }

  // Adds `ident` unless an equal identifier is present; returns whether it was added.
  bool insert(Token ident);

 private:
  Map idents_;
};

}  // namespace lw::attr
