/*
 * Forwards both entry points to the entry logic; they differ in the mode, which `instrument`
 * leaves at its default.
 */
#include "entry/entry.h"

#include <utility>

#include "entry/instrument.h"

namespace lw {

TokenStream instrument(TokenStream args, TokenStream item) {
  return entry::instrument(std::move(args), std::move(item));
}

TokenStream instrument_checked_only(TokenStream args, TokenStream item) {
  return entry::instrument(std::move(args), std::move(item), entry::Mode::CheckOnly);
}

}  // namespace lw
