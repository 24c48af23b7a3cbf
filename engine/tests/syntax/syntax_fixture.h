// Test support for the grammar readers: lex a snippet, run one reader over it with everything
// consumed, and look at the result as an s-expression, as its round trip and as its error.
#pragma once

#include <string>
#include <string_view>

#include "syntax/grammar.h"
#include "tokens/lexer.h"

namespace lw::syn::testing {

struct Parsed {
  SpanTable spans;
  TokenStream tokens;
  Expected<NodePtr> node = Error("not parsed", Span::call_site());
  bool lexed = false;

  bool ok() const { return lexed && node.ok(); }
  const Node& get() const { return *node.value(); }
};

// Lexes `source` and parses it with `read` (a function `Expected<NodePtr>(Parser&)`).
template <typename F>
Parsed parse_with(std::string_view source, F&& read) {
  Parsed r;
  Expected<TokenStream> toks = lex(source, r.spans);
  if (!toks.ok()) {
    r.node = std::move(toks).error();
    return r;
  }
  r.lexed = true;
  r.tokens = std::move(*toks);
  r.node = parse_all(r.tokens, read);
  return r;
}

inline Parsed parse_item_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_item(p, ItemContext::Module); });
}
inline Parsed parse_type_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_type(p); });
}
inline Parsed parse_file_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_file(p); });
}

// The tokens of `source` where every `$( ... )` stands for an invisible group around its content,
// as a `macro_rules!` macro hands over a substituted fragment: `#[$(inline)]`.
inline TokenStream with_invisible_groups(std::string_view source, SpanTable& spans) {
  Expected<TokenStream> lexed = lex(source, spans);
  if (!lexed.ok()) return {};
  std::vector<Token> out;
  const std::vector<Token>& in = lexed->tokens();
  std::vector<bool> invisible;  // per open group: whether it was written `$(`
  for (size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    if (t.is_punct('$') && i + 1 < in.size() && in[i + 1].is_open(Delimiter::Parenthesis)) {
      continue;
    }
    Token copy = t;
    if (t.is_open()) {
      bool marked = i > 0 && in[i - 1].is_punct('$') && t.is_open(Delimiter::Parenthesis);
      invisible.push_back(marked);
      if (marked) copy.delim = Delimiter::None;
    } else if (t.is_close() && !invisible.empty()) {
      if (invisible.back()) copy.delim = Delimiter::None;
      invisible.pop_back();
    }
    out.push_back(std::move(copy));
  }
  TokenStream s(std::move(out));
  s.relink();
  return s;
}

// `(Kind leaf leaf (Kind ...))`: identifiers, literals and punctuation as written, `::`, `->`,
// `..`, `...` and lifetimes `'a` as one leaf, delimiters as `(` `)` and so on (an invisible
// group as `<` `>`).
inline bool glued(const Token& a, const Element* next) {
  if (a.is_punct('\'')) return true;
  if (a.spacing != Spacing::Joint || !next || next->node || !next->token.is_punct()) return false;
  char b = next->token.ch;
  return (a.ch == ':' && b == ':') || (a.ch == '-' && b == '>') || (a.ch == '.' && b == '.') ||
         (a.ch == '=' && b == '>');
}

inline void dump_into(const Node& n, std::string& out) {
  out += '(';
  out += kind_name(n.kind);
  bool glue = false;  // the previous leaf joins this one
  for (size_t i = 0; i < n.children.size(); ++i) {
    const Element& e = n.children[i];
    if (e.node) {
      out += ' ';
      dump_into(*e.node, out);
      glue = false;
      continue;
    }
    const Token& t = e.token;
    if (!glue) out += ' ';
    glue = false;
    switch (t.kind) {
      case TokenKind::Ident: out += t.ident_text(); break;
      case TokenKind::Literal: out += t.text; break;
      case TokenKind::Punct:
        out += t.ch;
        glue = glued(t, i + 1 < n.children.size() ? &n.children[i + 1] : nullptr);
        break;
      case TokenKind::Open: out += t.delim == Delimiter::None ? '<' : open_char(t.delim); break;
      case TokenKind::Close: out += t.delim == Delimiter::None ? '>' : close_char(t.delim); break;
    }
  }
  out += ')';
}

inline std::string dump(const Node& n) {
  std::string out;
  dump_into(n, out);
  return out;
}

// Whether printing the node gives the input tokens exactly: same tokens, same spans.
inline bool round_trips(const Parsed& r) {
  if (!r.ok()) return false;
  TokenStream out = to_tokens(r.get());
  if (out.size() != r.tokens.size()) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    const Token& a = out.tokens()[i];
    const Token& b = r.tokens.tokens()[i];
    if (!a.same_as(b) || !(a.span == b.span) || a.match != b.match) return false;
  }
  return true;
}

// "LINE:COL: MESSAGE" of the first error message.
inline std::string error_of(Parsed& r) {
  if (r.node.ok()) return "no error";
  const Message& m = r.node.error().messages.front();
  const SourcePos& pos = r.spans.start(m.start);
  return std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": " + m.text;
}

}  // namespace lw::syn::testing
