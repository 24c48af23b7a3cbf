// Test support for the grammar readers: lex a snippet, run one reader over it with everything
// consumed, and look at the result as an s-expression, as its round trip and as its error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/grammar.h"
#include "tokens/lexer.h"

namespace lw::syn::testing {

struct Parsed {
  SpanTable spans;
  TokenStream tokens;
  Expected<Tree> node = Error("not parsed", Span::call_site());
  bool lexed = false;

  bool ok() const { return lexed && node.ok(); }
  NodeRef get() const { return node.value().top(); }
};

// Lexes `source` and parses it with `read` (a function `Expected<NodeId>(Parser&)`).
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
  if (a.spacing != Spacing::Joint || !next || next->is_node() || !next->token->is_punct()) {
    return false;
  }
  char b = next->token->ch;
  return (a.ch == ':' && b == ':') || (a.ch == '-' && b == '>') || (a.ch == '.' && b == '.') ||
         (a.ch == '=' && b == '>');
}

inline std::string dump(NodeRef root) {
  // A loop over an explicit stack, so that a tree of any depth prints.
  struct Frame {
    std::vector<Element> elements;
    size_t next = 0;
    bool glue = false;  // the previous leaf joins this one
  };
  auto frame_of = [](NodeRef n) {
    Frame f;
    for (Element e : n.elements()) f.elements.push_back(e);
    return f;
  };
  std::string out = "(";
  out += kind_name(root.kind());
  std::vector<Frame> stack;
  stack.push_back(frame_of(root));
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.elements.size()) {
      out += ')';
      stack.pop_back();
      continue;
    }
    const size_t i = f.next++;
    const Element e = f.elements[i];
    if (e.is_node()) {
      f.glue = false;
      out += " (";
      out += kind_name(e.node().kind());
      stack.push_back(frame_of(e.node()));  // `f` is not used after this
      continue;
    }
    const Token& t = *e.token;
    if (!f.glue) out += ' ';
    f.glue = false;
    switch (t.kind) {
      case TokenKind::Ident: out += t.ident_text(); break;
      case TokenKind::Literal: out += t.text.view(); break;
      case TokenKind::Punct:
        out += t.ch;
        f.glue = glued(t, i + 1 < f.elements.size() ? &f.elements[i + 1] : nullptr);
        break;
      case TokenKind::Open: out += t.delim == Delimiter::None ? '<' : open_char(t.delim); break;
      case TokenKind::Close: out += t.delim == Delimiter::None ? '>' : close_char(t.delim); break;
    }
  }
  return out;
}

// Whether printing the node gives the input tokens exactly: same tokens, same spans.
inline bool round_trips(const Parsed& r) {
  if (!r.ok()) return false;
  TokenStream out = r.get().to_tokens();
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
