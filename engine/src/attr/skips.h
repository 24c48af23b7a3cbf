// `Skips`: the parameters named in `skip(a, b, ...)`, which are not recorded as span fields.
#pragma once

#include <map>  // and std::less, which <functional> would bring with much more
#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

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

  bool empty() const { return idents_.empty(); }
  size_t size() const { return idents_.size(); }
  bool contains(std::string_view text) const { return idents_.count(text) != 0; }
  // The identifier whose text is `text`, or null.
  const Token* find(std::string_view text) const;
  const Map& idents() const { return idents_; }

  // Adds `ident` unless an equal identifier is present; returns whether it was added.
  bool insert(Token ident);

 private:
  Map idents_;
};

}  // namespace lw::attr
