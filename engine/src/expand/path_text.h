// A path as text: the segments' identifiers joined by "::", without a leading `::` and
// without generic arguments (`::std::boxed::Box::<T>::pin` reads "std::boxed::Box::pin").
#pragma once

#include <string>

#include "syntax/views.h"

namespace lw::expand {

// `path` is a Path, or a TypePath, ExprPath or PatPath holding one (the qualified self of
// `<T as Tr>::x` is not rendered); anything else reads "". A raw identifier keeps its `r#`.
std::string path_to_string(syn::SyntaxView path);

}  // namespace lw::expand
