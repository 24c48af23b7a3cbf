/*
 * Parses the arguments, then expands the item with them. Both entry functions go through `run` and
 * differ only in passing a place for diagnostics or null.
 */
#include "entry/instrument.h"

#include <utility>

#include "attr/instrument_args.h"
#include "expand/emitter.h"

namespace lw::entry {

namespace {

TokenStream run(TokenStream args, TokenStream item, Mode mode,
                expand::Diagnostics* diagnostics) {
  Expected<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args);
  if (!parsed.ok()) return expand::Emitter(diagnostics).error(parsed.error());
  // The item is moved all the way here, because a large item's answer is written over its own
  // tokens.
  return expand::instrument_item(std::move(parsed).value(), std::move(item), mode, diagnostics);
}

}  // namespace

Expansion instrument_with_diagnostics(TokenStream args, TokenStream item, Mode mode) {
  Expansion out;
  out.tokens = run(std::move(args), std::move(item), mode, &out.diagnostics);
  return out;
}

TokenStream instrument(TokenStream args, TokenStream item, Mode mode) {
  return run(std::move(args), std::move(item), mode, nullptr);
}

}  // namespace lw::entry
