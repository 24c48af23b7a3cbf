// Whether a function body can leave the function other than with its value: the question a
// `#[track_caller]` function with `ret` or `err` asks before its body is run without the
// closure that would otherwise catch a `return` (see gen_function.cpp).
#pragma once

#include "tokens/token.h"

namespace lw::expand {

// Whether the statements of a function body (the tokens between its braces) may leave the
// function early: through a `return` or a `?` (also `become` and `yield`), or through a macro
// invocation whose expansion might hold either, outside nested closures, async and gen blocks
// and items, where they leave only those. A macro is taken to be safe only when it is one of
// the standard library's macros that expand to neither (`assert!`, `panic!`, `println!`,
// `format!`, `vec!`, ... by their bare name or a `std::`, `core::` or `alloc::` path) and its
// arguments hold no `return` and no `?` token. A body that does not parse may leave early.
bool body_may_exit_early(TokenSlice body);

}  // namespace lw::expand
