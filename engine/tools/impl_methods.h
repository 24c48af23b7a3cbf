// The methods that an `#[instrument]` on a whole impl block instrumented, as items of their own,
// so that `--only Type::method` finds them as it finds a method that carries the attribute
// itself. The block's expansion is parsed again, and each method with a body in it that is no
// `const fn` and had no attribute of its own (the ones the block instruments) becomes an item:
// its name, its owners (those of the block and the block's self type), its tokens in the
// block's expansion, and what the block's expansion reported.
#pragma once

#include <vector>

#include "expand/file_expansion.h"

namespace lw::tools {

// The methods of every impl block among `result.items`; none for a block whose expansion does
// not parse.
std::vector<expand::ExpandedItem> impl_methods(const expand::FileExpansion& result);

}  // namespace lw::tools
