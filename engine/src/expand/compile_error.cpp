/*
 * Turns each message of an error into a flat run of tokens, in message order; an error without
 * messages gives an empty stream.
 */
#include "expand/compile_error.h"

#include "tokens/quote.h"

namespace lw {

std::string string_literal(std::string_view text) { return lit_str(text, Span()).text.str(); }

TokenStream compile_error_tokens(const Error& error, Delimiter delimiter) {
  TokenStream out;
  // Five tokens per message: name, `!`, Open, literal, Close.
  out.tokens_mut().reserve(error.messages.size() * 5);
  for (const Message& m : error.messages) {
    const Span s = m.start;
    out.push(Token::ident("compile_error", s));
    out.push(Token::punct('!', Spacing::Alone, s));
    out.open(delimiter, m.end);
    out.push(Token::literal(string_literal(m.text), m.end));
    out.close(m.end);
  }
  return out;
}

}  // namespace lw
