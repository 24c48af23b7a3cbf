// `#[track_caller]` on an instrumented function. With `ret` or `err` the body normally runs in
// a closure, and a closure does not take part in `#[track_caller]` on stable Rust: inside it,
// `Location::caller()` and the location of every panic would be the closure's own. So the
// body of such a function runs in place when it cannot leave early (early_exit.h), and
// otherwise the function gets a warning at `track_caller` instead of a silent change.
#pragma once

#include <vector>

#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::expand {

// The `track_caller` identifier of `#[track_caller]` among the attributes, or of a
// `#[cfg_attr(.., track_caller)]` (which may hold it); null when there is neither.
const Token* track_caller_attr(const std::vector<syn::Attribute>& attributes);

// The warning that the body runs in a closure, as a block whose tokens all carry `at`: the use
// of a deprecated local constant, which the compiler reports as a warning there.
TokenStream track_caller_warning(Span at);

// The warning's text.
extern const char* const kTrackCallerWarning;

}  // namespace lw::expand
