// A token stream as text, one token tree per line, for tests and for comparing the lexer with
// the compiler's own tokenization:
//
//   Ident NAME          (a raw identifier as r#NAME)
//   Punct C joint       or  Punct C alone
//   Literal TEXT        (the literal's source text)
//   Group ()            or [], {}, none; the group's content follows, two spaces deeper
//
// in pre-order, two spaces of indent per group level. With a span table each line ends in
// " @LINE:COLUMN" of the token's start (a group: of its opening delimiter).
#pragma once

#include <string>

#include "tokens/lexer.h"
#include "tokens/token.h"

namespace lw {

std::string dump_tokens(const TokenStream& tokens, const SpanTable* spans_or_null);

}  // namespace lw
