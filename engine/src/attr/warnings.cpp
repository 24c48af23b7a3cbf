// The warning tokens: each recorded unrecognised token becomes a use of a deprecated local
// constant, which the compiler's deprecation lint reports as a warning at that token.
#include <string>

#include "attr/instrument_args.h"
#include "tokens/quote.h"

namespace lw::attr {

namespace {

constexpr std::string_view kBlock =
    "#[warn(deprecated)] {"
    "  #[deprecated(since = \"not actually deprecated\", note = #note)]"
    "  const LOGWEAVE_INSTRUMENT_WARNING: () = ();"
    "  let _ = LOGWEAVE_INSTRUMENT_WARNING;"
    "}";

std::string note_of(const Message& m) { return "found unrecognized input, " + m.text; }

}  // namespace

TokenStream InstrumentArgs::warnings() const {
  TokenStream out;
  out.open(Delimiter::Brace, Span::call_site());
  if (!parse_warnings.empty()) {
    // The block is built from its template once; each warning is a copy of it with the
    // warning's span on every token and its own note.
    TokenStream block = quote(Span::call_site(), kBlock, {{"note", QArg::str("")}});
    size_t note_at = block.size();
    for (size_t i = 0; i < block.size(); ++i) {
      const Token& t = block.tokens()[i];
      if (t.is_literal() && t.text.view() == "\"\"") note_at = i;
    }
    for (const Error& w : parse_warnings) {
      for (const Message& m : w.messages) {
        for (size_t i = 0; i < block.size(); ++i) {
          const Token& t = block.tokens()[i];
          if (i == note_at) {
            out.push(lit_str(note_of(m), m.start));
          } else {
            Token copy = t;
            copy.span = m.start;
            out.push(std::move(copy));
          }
        }
      }
    }
  }
  out.close(Span::call_site());
  return out;
}

}  // namespace lw::attr
