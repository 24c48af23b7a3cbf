/*
 * Makes one pass over the flat token list, with a single depth counter standing in for the tree:
 * an opening token raises it and a closing one lowers it, so no recursion is needed.
 */
#include "tokens/dump.h"

namespace lw {
namespace {

const char* group_name(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "()";
    case Delimiter::Bracket: return "[]";
    case Delimiter::Brace: return "{}";
    case Delimiter::None: return "none";
  }
  return "none";
}

}  // namespace

std::string dump_tokens(const TokenStream& tokens, const SpanTable* spans) {
  std::string out;
  out.reserve(tokens.size() * 24);
  size_t depth = 0;
  for (const Token& t : tokens.tokens()) {
    if (t.kind == TokenKind::Close) {
      // A closing token gives no line of its own; the guard keeps an unmatched one from wrapping
      // the unsigned depth.
      if (depth > 0) --depth;
      continue;
    }
    out.append(2 * depth, ' ');
    switch (t.kind) {
      case TokenKind::Ident:
        out += "Ident ";
        if (t.raw) out += "r#";
        out += t.text;
        break;
      case TokenKind::Punct:
        out += "Punct ";
        out += t.ch;
        out += t.spacing == Spacing::Joint ? " joint" : " alone";
        break;
      case TokenKind::Literal:
        out += "Literal ";
        out += t.text;
        break;
      case TokenKind::Open:
        out += "Group ";
        out += group_name(t.delim);
        // Raised after this line's indent is written, so `(a)` gives `Group ()` unindented and
        // `Ident a` two spaces in.
        ++depth;
        break;
      case TokenKind::Close:
        break;
    }
    if (spans) {
      const SourcePos& p = spans->start(t.span);
      out += " @";
      out += std::to_string(p.line);
      out += ':';
      out += std::to_string(p.column);
    }
    out += '\n';
  }
  return out;
}

}  // namespace lw
