// `crate = path`: the path by which the generated code names the framework, for crates that
// reach it through another crate's re-export (`crate = facade::logweave`).
//
// The value is a path as written (`facade::logweave`, `::facade::logweave`,
// `crate::reexports::logweave`) or a string literal holding one (`crate = "facade::logweave"`,
// as other attribute macros accept it). Read in order: the keyword `crate`, `=` ("expected `=`"
// at the offending token), the value. A path is read by the path grammar (its own errors); a
// string literal must hold exactly one path, or the error "expected a path, such as
// `facade::logweave`" is at the literal. The path's tokens keep the spans they were written
// with; the tokens read from a literal carry the literal's span.
#pragma once

#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

inline constexpr const char* kCratePathMessage = "expected a path, such as `facade::logweave`";

Expected<TokenStream> parse_crate_arg(syn::Parser& p);

// `out` with every `::logweave` that the expansion wrote itself (the three tokens carry the
// call-site span, which no token of the user's has; the identifier is not raw) replaced by
// `path`. The expansion writes the framework's path only at the start of a path. Tokens taken
// from the user's item and arguments stay as they are.
TokenStream replace_framework_path(const TokenStream& out, const TokenStream& path);

}  // namespace lw::attr
