// Invisible groups around single tokens.
//
// When a `macro_rules!` macro writes `#[instrument(name = $n, level = $l)]`, the compiler hands
// over each substituted fragment wrapped in an invisible (None-delimited) group: the argument
// tokens then read `name = «"f"»`. The argument readers look at single tokens (a string
// literal, an identifier, an integer literal), so an invisible group around exactly one token
// is taken as that token. Groups holding more than one token tree stay: in an expression they
// keep their meaning (`«a + b» * c`), which dropping the delimiters would change.
#pragma once

#include "tokens/token.h"

namespace lw::attr {

// `s` without the invisible groups whose content is one token (not a group) once nested
// such groups are removed: `«««x»»»` becomes `x`. Other tokens, spans included, stay as they
// are. Linear in the number of tokens.
TokenStream unwrap_single_token_groups(const TokenStream& s);

// Whether `s` holds an invisible group anywhere.
bool has_invisible_group(const TokenStream& s);

}  // namespace lw::attr
