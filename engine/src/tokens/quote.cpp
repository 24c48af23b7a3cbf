#include "tokens/quote.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <utility>

#include "tokens/lex_cursor.h"
#include "tokens/lex_literal.h"
#include "tokens/lexer.h"

namespace lw {
namespace {

Token make_ident(std::string_view text, Span span) {
  if (text.size() > 2 && text.substr(0, 2) == "r#") return Token::ident(text.substr(2), span, true);
  return Token::ident(text, span);
}

bool is_pair(char a, char b) {
  return (a == ':' && b == ':') || (a == '|' && b == '|') || (a == '=' && b == '>');
}

bool is_ascii_ident_continue(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The punctuation the lexer reads as one punctuation token whatever follows it (`/` is left
// out: it may start a comment; `'` starts a lifetime or a character literal).
bool is_plain_punct(char c) {
  switch (c) {
    case ';': case ',': case '.': case '@': case '~': case '?': case ':': case '$': case '=':
    case '!': case '<': case '>': case '-': case '&': case '|': case '+': case '*': case '^':
    case '%': case '#':
      return true;
    default:
      return false;
  }
}

// Templates are short ASCII code: identifiers, punctuation and delimiters. Those are lexed
// here, in one pass and with the lexer's own results (the same tokens, spacing and `match`
// distances); text outside that subset (literals, lifetimes, comments, prefixes, `r#`, any
// other character, unbalanced delimiters) gives false, and the lexer proper reads it.
bool lex_plain_template(std::string_view text, Span span, std::vector<Token>& out) {
  out.reserve(text.size() / 3 + 4);
  uint32_t opens[64];  // deeper templates go to the lexer
  size_t depth = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  // The previous token, when it is punctuation written right before this character.
  size_t last_punct = SIZE_MAX;
  while (p < end) {
    char c = *p;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++p;
      last_punct = SIZE_MAX;
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      const char* start = p++;
      while (p < end && is_ascii_ident_continue(*p)) ++p;
      // `r#x`, `b"x"`, `c"x"`, `br"x"`, `b'x'` and reserved prefixes: the lexer's.
      if (p < end && (*p == '#' || *p == '"' || *p == '\'')) return false;
      Token& t = out.emplace_back();
      t.kind = TokenKind::Ident;
      t.span = span;
      t.text.assign(start, static_cast<size_t>(p - start));
      last_punct = SIZE_MAX;
      continue;
    }
    Delimiter d;
    switch (c) {
      case '(': case ')': d = Delimiter::Parenthesis; break;
      case '[': case ']': d = Delimiter::Bracket; break;
      case '{': case '}': d = Delimiter::Brace; break;
      default:
        // A `#` before `#` or `"` is a guarded string prefix to the lexer.
        if (!is_plain_punct(c) || (c == '#' && p + 1 < end && (p[1] == '#' || p[1] == '"'))) {
          return false;
        }
        if (last_punct != SIZE_MAX) out[last_punct].spacing = Spacing::Joint;
        last_punct = out.size();
        {
          Token& t = out.emplace_back();
          t.kind = TokenKind::Punct;
          t.span = span;
          t.ch = c;
        }
        ++p;
        continue;
    }
    last_punct = SIZE_MAX;
    ++p;
    if (c == '(' || c == '[' || c == '{') {
      if (depth == sizeof opens / sizeof opens[0]) return false;
      opens[depth++] = static_cast<uint32_t>(out.size());
      Token& t = out.emplace_back();
      t.kind = TokenKind::Open;
      t.delim = d;
      t.span = span;
      continue;
    }
    if (depth == 0 || out[opens[depth - 1]].delim != d) return false;
    uint32_t at = opens[--depth];
    uint32_t distance = static_cast<uint32_t>(out.size()) - at;
    out[at].match = distance;
    Token& t = out.emplace_back();
    t.kind = TokenKind::Close;
    t.delim = d;
    t.span = span;
    t.match = distance;
  }
  return depth == 0;
}

// Unoptimised debug builds (the tests' debug preset) lex every template both ways and compare;
// optimised ones, the macro's included, trust the fast path.
#if !defined(NDEBUG) && !defined(__OPTIMIZE__)
#define LW_QUOTE_CROSS_CHECK 1
#endif

#ifdef LW_QUOTE_CROSS_CHECK
bool same_template_token(const Token& a, const Token& b) {
  return a.kind == b.kind && a.delim == b.delim && a.spacing == b.spacing && a.raw == b.raw &&
         a.lit == b.lit && a.ch == b.ch && a.match == b.match && a.span == b.span &&
         a.text == b.text;
}
#endif

// The template's tokens, as the lexer gives them; false (with `problems` told) if it does
// not lex.
bool lex_template(std::string_view tmpl, Span span, std::vector<Token>& toks,
                  std::vector<std::string>& problems) {
  if (lex_plain_template(tmpl, span, toks)) {
#ifdef LW_QUOTE_CROSS_CHECK
    Expected<TokenStream> check = lex_with_span(tmpl, span);
    assert(check.ok() && check->size() == toks.size());
    for (size_t i = 0; check.ok() && i < toks.size() && i < check->size(); ++i) {
      assert(same_template_token(toks[i], check->tokens()[i]) && "template lexed differently");
    }
#endif
    return true;
  }
  toks.clear();
  Expected<TokenStream> lexed = lex_with_span(tmpl, span);
  if (!lexed) {
    problems.push_back("template does not lex: " + lexed.error().first_text());
    return false;
  }
  toks = std::move(lexed->tokens_mut());
  return true;
}

#undef LW_QUOTE_CROSS_CHECK

// The spacing convention of generated code, applied to a lexed template.
void normalize_spacing(std::vector<Token>& toks) {
  for (size_t i = 0; i < toks.size(); ++i) {
    Token& t = toks[i];
    if (!t.is_punct()) continue;
    Token* next = i + 1 < toks.size() ? &toks[i + 1] : nullptr;
    if (t.spacing == Spacing::Joint && next && next->is_punct() && is_pair(t.ch, next->ch)) {
      next->spacing = Spacing::Alone;
      ++i;
      continue;
    }
    bool lifetime = t.ch == '\'' && t.spacing == Spacing::Joint && next && next->is_ident();
    if (!lifetime) t.spacing = Spacing::Alone;
  }
}

// One level of expansion: the template range being copied, and for a repetition the element
// being produced and the lists it iterates.
struct Frame {
  Frame(Token* b, Token* e) : begin(b), end(e), pos(b) {}

  Token* begin;
  Token* end;
  Token* pos;
  size_t index = 0;
  size_t count = 1;
  const Token* sep = nullptr;  // the separator, [sep, sep_end)
  const Token* sep_end = nullptr;
  std::vector<std::pair<std::string_view, const QArg*>> lists;
};

class Expander {
 public:
  Expander(TokenStream& out, Span span, QArgs args, std::vector<std::string>& problems)
      : out_(out), span_(span), args_(args), problems_(problems) {}

  // `joint` holds the template's own spacing of each token, before the convention applies.
  // The tokens outside every repetition are written once: they are moved out of `toks`.
  void run(std::vector<Token>& toks, const std::vector<bool>& joint) {
    base_ = toks.data();
    joint_ = &joint;
    Token* b = toks.data();
    Token* e = b + toks.size();
    frames_.emplace_back(b, e);
    while (!frames_.empty()) step();
  }

 private:
  void step() {
    Frame& f = frames_.back();
    if (f.pos == f.end) {
      if (++f.index < f.count) {
        for (const Token* p = f.sep; p != f.sep_end; ++p) out_.push(*p);
        f.pos = f.begin;
      } else {
        frames_.pop_back();
      }
      return;
    }
    Token& t = *f.pos;
    const Token* next = f.pos + 1 < f.end ? f.pos + 1 : nullptr;
    if (!t.is_punct('#') || !next) {
      if (frames_.size() == 1) {
        out_.push(std::move(t));
      } else {
        out_.push(t);
      }
      ++f.pos;
      return;
    }
    if (next->is_punct('#')) {  // `# #`
      out_.push(t);
      f.pos += 2;
    } else if (next->is_ident()) {
      f.pos += 2;
      interpolate(next->text);
    } else if (next->is_open(Delimiter::Parenthesis)) {
      repetition(f, f.pos + 1);
    } else {  // `#[`, `#!` and the like
      out_.push(t);
      ++f.pos;
    }
  }

  void interpolate(std::string_view name) {
    const QArg* v = lookup(name);
    if (!v) {
      problem("unknown name `#" + std::string(name) + "`");
    } else if (v->is_list()) {
      problem("list `#" + std::string(name) + "` used outside a repetition");
    } else {
      v->append_to(out_, span_);
    }
  }

  // `#( ... ) SEP *` with `open` the parenthesis after `#`.
  void repetition(Frame& f, Token* open) {
    Token* close = open + open->match;
    Token* after = close + 1;
    // The separator: nothing, one token, or an operator the template writes joint (`=>`).
    Token* star = after;
    while (star < f.end && !star->is_punct('*')) {
      bool part = !star->is_open() && !star->is_close() &&
                  (star == after || (star[-1].is_punct() && joint_in_template(star - 1)));
      if (!part) break;
      ++star;
    }
    if (star == f.end || !star->is_punct('*')) {
      problem("repetition `#(...)` without `*`");
      f.pos = after;
      return;
    }
    f.pos = star + 1;
    Frame r(open + 1, close);
    r.sep = after;
    r.sep_end = star;
    r.count = 0;
    bool first = true;
    for (std::string_view name : names_in(open + 1, close)) {
      const QArg* v = lookup(name);
      if (!v || !v->is_list()) continue;
      r.lists.emplace_back(name, v);
      size_t n = v->items().size();
      if (!first && n != r.count) {
        problem("lists of unequal length in one repetition (`#" + std::string(name) + "`)");
      }
      r.count = first ? n : std::min(r.count, n);
      first = false;
    }
    if (r.lists.empty()) problem("repetition uses no list");
    if (r.count == 0) return;
    frames_.push_back(std::move(r));  // `f` is not used past this point
  }

  // The names interpolated in [b, e), at any depth, each once.
  static std::vector<std::string_view> names_in(const Token* b, const Token* e) {
    std::vector<std::string_view> names;
    for (const Token* p = b; p < e; ++p) {
      if (!p->is_punct('#') || p + 1 >= e) continue;
      if (p[1].is_punct('#')) {
        ++p;
      } else if (p[1].is_ident()) {
        std::string_view n = p[1].text;
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
        ++p;
      }
    }
    return names;
  }

  const QArg* lookup(std::string_view name) const {
    for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
      for (const auto& [n, list] : f->lists) {
        if (n == name) return &list->items()[f->index];
      }
    }
    for (const QBinding& b : args_) {
      if (b.name == name) return &b.value;
    }
    return nullptr;
  }

  void problem(std::string text) { problems_.push_back(std::move(text)); }

  bool joint_in_template(const Token* t) const {
    return (*joint_)[static_cast<size_t>(t - base_)];
  }

  TokenStream& out_;
  Span span_;
  QArgs args_;
  std::vector<std::string>& problems_;
  std::vector<Frame> frames_;
  const Token* base_ = nullptr;
  const std::vector<bool>* joint_ = nullptr;
};

void expand_into(TokenStream& out, Span span, std::string_view tmpl, QArgs args,
                 std::vector<std::string>& problems) {
  std::vector<Token> toks;
  if (!lex_template(tmpl, span, toks, problems)) return;
  if (out.empty()) {
    // Room for the template and one use of each argument.
    size_t n = toks.size();
    for (const QBinding& b : args) n += b.value.size_hint();
    out.tokens_mut().reserve(n);
  }
  std::vector<bool> joint(toks.size());
  for (size_t i = 0; i < toks.size(); ++i) {
    joint[i] = toks[i].is_punct() && toks[i].spacing == Spacing::Joint;
  }
  normalize_spacing(toks);
  Expander(out, span, args, problems).run(toks, joint);
}

void check(const std::vector<std::string>& problems, std::string_view tmpl) {
#ifndef NDEBUG
  if (!problems.empty()) {
    std::fprintf(stderr, "quote: %s in template `%.*s`\n", problems.front().c_str(),
                 static_cast<int>(tmpl.size()), tmpl.data());
  }
#else
  (void)problems;
  (void)tmpl;
#endif
  assert(problems.empty() && "misuse of a quote template");
}

}  // namespace

QArg::QArg(const TokenStream& s)
    : begin_(s.tokens().data()), end_(s.tokens().data() + s.tokens().size()) {}

QArg::QArg(TokenStream&& s) : owned_(std::move(s)) {}

QArg::QArg(const Token& t) : begin_(&t), end_(&t + 1) {
  assert(!t.is_open() && !t.is_close() && "a QArg token is one token tree");
  if (t.is_open() || t.is_close()) begin_ = end_ = nullptr;
}

QArg::QArg(Token&& t) {
  assert(!t.is_open() && !t.is_close() && "a QArg token is one token tree");
  if (!t.is_open() && !t.is_close()) owned_.push(std::move(t));
}

QArg::QArg(std::string_view ident_text) : kind_(Kind::Ident), text_(ident_text) {}

QArg QArg::ident(std::string_view text) { return QArg(text); }

QArg QArg::str(std::string_view value) {
  QArg a;
  a.kind_ = Kind::Str;
  a.text_ = value;
  return a;
}

QArg QArg::integer(uint64_t value) {
  QArg a;
  a.kind_ = Kind::Int;
  a.text_ = std::to_string(value);
  return a;
}

QArg QArg::list(std::vector<QArg> items) {
  QArg a;
  a.kind_ = Kind::List;
  a.items_ = std::move(items);
  return a;
}

void QArg::append_to(TokenStream& out, Span span) const {
  switch (kind_) {
    case Kind::Tokens:
      if (!owned_.empty()) {
        out.append(owned_);
      } else if (begin_ != end_) {
        out.append(begin_, end_);
      }
      break;
    case Kind::Ident: out.push(make_ident(text_, span)); break;
    case Kind::Str: out.push(lit_str(text_, span)); break;
    case Kind::Int: out.push(Token::literal(text_, span)); break;
    case Kind::List: break;  // lists are expanded by repetitions only
  }
}

size_t QArg::size_hint() const {
  switch (kind_) {
    case Kind::Tokens: return owned_.empty() ? static_cast<size_t>(end_ - begin_) : owned_.size();
    case Kind::List: {
      size_t n = 0;
      for (const QArg& a : items_) n += a.size_hint();
      return n;
    }
    default: return 1;
  }
}

TokenStream quote_checked(Span span, std::string_view tmpl, QArgs args,
                          std::vector<std::string>& problems) {
  TokenStream out;
  expand_into(out, span, tmpl, args, problems);
  return out;
}

void quote_into(TokenStream& out, Span span, std::string_view tmpl, QArgs args) {
  std::vector<std::string> problems;
  expand_into(out, span, tmpl, args, problems);
  check(problems, tmpl);
}

TokenStream quote(Span span, std::string_view tmpl, QArgs args) {
  TokenStream out;
  quote_into(out, span, tmpl, args);
  return out;
}

Token lit_str(std::string_view value, Span span) {
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  const char* p = value.data();
  const char* end = p + value.size();
  while (p < end) {
    size_t ok = find_invalid_utf8(p, static_cast<size_t>(end - p));
    append_escaped_string_body(text, std::string_view(p, ok), false);
    p += ok;
    if (p < end) {  // a byte that is no UTF-8: the replacement character
      text += "\\u{fffd}";
      ++p;
    }
  }
  text += '"';
  return Token::literal(text, span);
}

Token lit_int(uint64_t value, Span span) { return Token::literal(std::to_string(value), span); }

Builder& Builder::ident(std::string_view text) {
  out_.push(make_ident(text, span_));
  return *this;
}

Builder& Builder::punct(char c, Spacing spacing) {
  out_.push(Token::punct(c, spacing, span_));
  return *this;
}

Builder& Builder::path_sep() {
  out_.push(Token::punct(':', Spacing::Joint, span_));
  out_.push(Token::punct(':', Spacing::Alone, span_));
  return *this;
}

Builder& Builder::lit_str(std::string_view value) {
  out_.push(lw::lit_str(value, span_));
  return *this;
}

Builder& Builder::lit_int(uint64_t value) {
  out_.push(lw::lit_int(value, span_));
  return *this;
}

Builder& Builder::token(Token t) {
  assert(!t.is_open() && !t.is_close() && "use group() for delimiters");
  if (!t.is_open() && !t.is_close()) out_.push(std::move(t));
  return *this;
}

Builder& Builder::append(const TokenStream& s) {
  out_.append(s);
  return *this;
}

Builder& Builder::append(TokenStream&& s) {
  out_.append(std::move(s));
  return *this;
}

Builder& Builder::group(Delimiter d, const TokenStream& content) {
  out_.append_group(d, span_, span_, content);
  return *this;
}

Builder& Builder::quote(std::string_view tmpl, QArgs args) {
  quote_into(out_, span_, tmpl, args);
  return *this;
}

}  // namespace lw
