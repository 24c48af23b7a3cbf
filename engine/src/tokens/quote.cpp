#include "tokens/quote.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <mutex>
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
  return (a == ':' && b == ':') || (a == '|' && b == '|') || (a == '=' && b == '>') ||
         (a == '-' && b == '>');
}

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

// A template, lexed: its tokens (with the call-site span, the spacing convention applied),
// the template's own spacing of each token before the convention, and why it does not lex
// (`problem` not empty).
struct LexedTemplate {
  std::string text;
  std::vector<Token> tokens;
  std::vector<bool> joint;
  std::string problem;
  bool keep = true;  // its words are all in the permanent table: it may be cached
};

LexedTemplate lex_template(std::string_view tmpl) {
  LexedTemplate t;
  t.text = tmpl;
  PermanentInterning permanent;
  Expected<TokenStream> lexed = lex_with_span(tmpl, Span::call_site());
  t.keep = !permanent.spilled();
  if (!lexed) {
    t.problem = "template does not lex: " + lexed.error().first_text();
    return t;
  }
  t.tokens = std::move(lexed->tokens_mut());
  t.joint.resize(t.tokens.size());
  for (size_t i = 0; i < t.tokens.size(); ++i) {
    t.joint[i] = t.tokens[i].is_punct() && t.tokens[i].spacing == Spacing::Joint;
  }
  normalize_spacing(t.tokens);
  return t;
}

// The templates lexed so far, shared by every thread of the process: each is lexed on its
// first use only. Entries never change once published, so what a call gets does not depend on
// the calls before it. The templates are the engine's own text, a few dozen; past `kMaxEntries`
// (which only text that is not the engine's could reach) a template is lexed for its call
// alone. Reads take no lock: an open-addressing table of pointers, published with release
// stores; an insertion holds `insert_`.
class TemplateCache {
 public:
  TemplateCache() = default;
  TemplateCache(const TemplateCache&) = delete;
  TemplateCache& operator=(const TemplateCache&) = delete;
  ~TemplateCache() {
    for (auto& slot : slots_) delete slot.load(std::memory_order_relaxed);
  }

  // The lexed `tmpl`: the cache's entry, or `scratch` filled in when the cache is full.
  const LexedTemplate& get(std::string_view tmpl, LexedTemplate& scratch) {
    const size_t home = hash(tmpl);
    if (const LexedTemplate* hit = find(tmpl, home)) return *hit;
    LexedTemplate lexed = lex_template(tmpl);  // outside the lock: other threads go on
    if (!lexed.keep) {
      scratch = std::move(lexed);
      return scratch;
    }
    std::lock_guard<std::mutex> lock(insert_);
    for (size_t i = 0; i < kSlots; ++i) {
      std::atomic<const LexedTemplate*>& slot = slots_[(home + i) & (kSlots - 1)];
      const LexedTemplate* t = slot.load(std::memory_order_relaxed);
      if (t && t->text == tmpl) return *t;  // lexed meanwhile by another thread
      if (t) continue;
      if (entries_ == kMaxEntries) break;
      const LexedTemplate* made = new LexedTemplate(std::move(lexed));
      ++entries_;
      slot.store(made, std::memory_order_release);
      return *made;
    }
    scratch = std::move(lexed);
    return scratch;
  }

 private:
  // At most half the slots are used, so that every search ends at an empty slot soon.
  static constexpr size_t kSlots = 512;
  static constexpr size_t kMaxEntries = kSlots / 2;

  const LexedTemplate* find(std::string_view tmpl, size_t home) const {
    for (size_t i = 0; i < kSlots; ++i) {
      const LexedTemplate* t =
          slots_[(home + i) & (kSlots - 1)].load(std::memory_order_acquire);
      if (!t) return nullptr;
      if (t->text == tmpl) return t;
    }
    return nullptr;
  }

  // The length and three words of the text (its start, middle and end): enough to tell the
  // templates apart, at a fraction of the cost of hashing every byte.
  static size_t hash(std::string_view s) {
    uint64_t h = s.size() * 0x9e3779b97f4a7c15u;
    const size_t n = s.size();
    const size_t at[3] = {0, n > 8 ? n / 2 - 4 : 0, n > 8 ? n - 8 : 0};
    for (size_t a : at) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + a, n < 8 ? n : 8);
      h = (h ^ w) * 0xff51afd7ed558ccdu;
      h ^= h >> 29;
    }
    return static_cast<size_t>(h);
  }

  std::atomic<const LexedTemplate*> slots_[kSlots] = {};
  size_t entries_ = 0;  // guarded by `insert_`
  std::mutex insert_;
};

TemplateCache& template_cache() {
  static TemplateCache cache;
  return cache;
}

// One level of expansion: the template range being copied, and for a repetition the element
// being produced and the lists it iterates.
struct Frame {
  Frame(const Token* b, const Token* e) : begin(b), end(e), pos(b) {}

  const Token* begin;
  const Token* end;
  const Token* pos;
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

  void run(const LexedTemplate& tmpl) {
    base_ = tmpl.tokens.data();
    joint_ = &tmpl.joint;
    frames_.emplace_back(base_, base_ + tmpl.tokens.size());
    while (!frames_.empty()) step();
  }

 private:
  // A token of the template, with the template's span.
  void emit(const Token& t) {
    Token copy = t;
    copy.span = span_;
    out_.push(std::move(copy));
  }

  void step() {
    Frame& f = frames_.back();
    if (f.pos == f.end) {
      if (++f.index < f.count) {
        for (const Token* p = f.sep; p != f.sep_end; ++p) emit(*p);
        f.pos = f.begin;
      } else {
        frames_.pop_back();
      }
      return;
    }
    const Token& t = *f.pos;
    const Token* next = f.pos + 1 < f.end ? f.pos + 1 : nullptr;
    if (!t.is_punct('#') || !next) {
      emit(t);
      ++f.pos;
      return;
    }
    if (next->is_punct('#')) {  // `# #`
      emit(t);
      f.pos += 2;
    } else if (next->is_ident()) {
      f.pos += 2;
      interpolate(next->text);
    } else if (next->is_open(Delimiter::Parenthesis)) {
      repetition(f, f.pos + 1);
    } else {  // `#[`, `#!` and the like
      emit(t);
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
  void repetition(Frame& f, const Token* open) {
    const Token* close = open + open->match;
    const Token* after = close + 1;
    // The separator: nothing, one token, or an operator the template writes joint (`=>`).
    const Token* star = after;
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
  LexedTemplate scratch;
  const LexedTemplate& lexed = template_cache().get(tmpl, scratch);
  if (!lexed.problem.empty()) {
    problems.push_back(lexed.problem);
    return;
  }
  // Room for the template and one use of each argument: exactly in a new stream; behind the
  // tokens of a stream being written (a function's answer around its quoted body), with the
  // few more that its caller writes after.
  size_t n = lexed.tokens.size();
  for (const QBinding& b : args) n += b.value.size_hint();
  if (out.empty()) {
    out.tokens_mut().reserve(n);
  } else {
    out.make_room(n);
  }
  Expander(out, span, args, problems).run(lexed);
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

QArg::QArg(TokenSlice s) : begin_(s.begin()), end_(s.end()) {}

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

QArg QArg::hole(TokenSlice s, QHole* hole) {
  QArg a(s);
  a.kind_ = Kind::Hole;
  a.hole_ = hole;
  return a;
}

void QHole::widen(TokenStream& out, size_t n) const {
  if (!written || n == 0) return;
  std::vector<Token>& toks = out.tokens_mut();
  const auto extra = static_cast<uint32_t>(n);
  for (size_t i = 0; i < toks.size(); ++i) {
    Token& t = toks[i];
    if (t.is_open() && i < at && i + t.match >= at) t.match += extra;
    if (t.is_close() && i >= at && i - t.match < at) t.match += extra;
  }
}

QArg QArg::group(Delimiter d, Span open, Span close, std::vector<QArg> parts) {
  QArg a;
  a.kind_ = Kind::Group;
  a.delimiter_ = d;
  a.open_ = open;
  a.close_ = close;
  for (const QArg& part : parts) {
    (void)part;
    assert(!part.is_list() && "a group's part is no list");
  }
  a.items_ = std::move(parts);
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
    case Kind::Hole:
      if (!hole_->written) {
        hole_->written = true;
        hole_->at = out.size();
      } else if (begin_ != end_) {
        out.append(begin_, end_);
      }
      break;
    case Kind::Group:
      out.open(delimiter_, open_);
      for (const QArg& part : items_) part.append_to(out, span);
      out.close(close_);
      break;
  }
}

size_t QArg::size_hint() const {
  switch (kind_) {
    case Kind::Tokens: return owned_.empty() ? static_cast<size_t>(end_ - begin_) : owned_.size();
    case Kind::Hole: return hole_->written ? static_cast<size_t>(end_ - begin_) : 0;
    case Kind::List:
    case Kind::Group: {
      size_t n = kind_ == Kind::Group ? 2 : 0;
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

}  // namespace lw
