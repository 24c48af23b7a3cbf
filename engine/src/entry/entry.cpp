#include "entry/entry.h"

#include <utility>

#include "entry/instrument.h"

namespace lw {

TokenStream instrument(TokenStream args, TokenStream item) {
  return entry::instrument(std::move(args), std::move(item));
}

}  // namespace lw
