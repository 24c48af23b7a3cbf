/*
 * Fills in what the user left out, so span construction gets a level and target whether or not
 * they were written.
 */
#include "attr/instrument_args.h"

#include "tokens/quote.h"

namespace lw::attr {

Level InstrumentArgs::level_or_default() const { return level ? *level : Level(Level::Info); }

TokenStream InstrumentArgs::target_tokens() const {
  if (target) {
    TokenStream out;
    target->to_tokens(out);
    return out;
  }
  return quote(Span::call_site(), "module_path!()");
}

}  // namespace lw::attr
