// Shared by the attribute-argument tests: lexing argument text, positions of spans, and a
// one-line summary of a parsed argument set built from its emitted pieces.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <ostream>
#include <string_view>

#include "attr/instrument_args.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace lw::attr::testing {

// Argument text lexed with positions, parsed as the attribute's whole argument list.
struct Parsed {
  SpanTable spans;
  TokenStream tokens;
  std::optional<Expected<InstrumentArgs>> result;

  bool ok() const { return result && result->ok(); }
  const InstrumentArgs& args() const { return result->value(); }
  InstrumentArgs& args() { return result->value(); }

  // "line:column" of a span's start; "call site" for the call-site span.
  std::string pos(Span s) const {
    if (s.is_call_site()) return "call site";
    const SourcePos& p = spans.start(s);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  }
  // The first message of a failed parse and where it starts: "message @ 1:7".
  std::string error() const {
    if (!result) return "<lexing failed>";
    if (result->ok()) return "<no error>";
    Error e = Expected<InstrumentArgs>(*result).error();
    const Message& m = e.messages.front();
    return m.text + " @ " + pos(m.start);
  }
};

inline std::unique_ptr<Parsed> parse_args(std::string_view text) {
  auto p = std::make_unique<Parsed>();
  Expected<TokenStream> lexed = lex(text, p->spans);
  if (!lexed.ok()) {
    ADD_FAILURE() << "does not lex: " << text;
    return p;
  }
  p->tokens = std::move(lexed).value();
  p->result.emplace(parse_instrument_args(p->tokens));
  return p;
}

inline std::string text_of(const TokenStream& s) { return canonical_text(s); }
inline std::string text_of(const syn::Tree& t) { return canonical_text(t.root().tokens()); }
inline std::string text_of(const Level& lv) { return canonical_text(lv.tokens()); }
inline std::string text_of(const LitStrOrIdent& v) {
  TokenStream s;
  v.to_tokens(s);
  return canonical_text(s);
}

inline std::string mode_text(FormatMode m) {
  switch (m) {
    case FormatMode::Default: return "Default";
    case FormatMode::Display: return "Display";
    case FormatMode::Debug: return "Debug";
  }
  return "?";
}

inline std::string event_text(const EventArgs& e) {
  return "(" + (e.level ? text_of(*e.level) : std::string("-")) + ", " + mode_text(e.mode) +
         ")";
}

// Every member that is set, in member order, as emitted tokens:
//   level: :: logweave :: Level :: DEBUG | name: "f" | skip: a b | skip_all | err(-, Debug)
// Skipped names are listed by text (the set has no order of its own); warnings by position.
inline std::string summary(const Parsed& p) {
  const InstrumentArgs& a = p.args();
  std::string out;
  auto add = [&](const std::string& s) {
    if (!out.empty()) out += " | ";
    out += s;
  };
  if (a.level) add("level: " + text_of(*a.level));
  if (a.name) add("name: " + text_of(*a.name));
  if (a.target) add("target: " + text_of(*a.target));
  if (a.parent) add("parent: " + text_of(*a.parent));
  if (a.follows_from) add("follows_from: " + text_of(*a.follows_from));
  if (!a.skips.empty()) {
    std::string s = "skip:";
    for (const auto& [text, tok] : a.skips.idents()) s += " " + text;
    add(s);
  }
  if (a.skip_all) add("skip_all");
  if (a.fields) add("fields: " + text_of(a.fields->tokens()));
  if (a.err_args) add("err" + event_text(*a.err_args));
  if (a.ret_args) add("ret" + event_text(*a.ret_args));
  if (!a.parse_warnings.empty()) {
    std::string s = "warnings:";
    for (const Error& w : a.parse_warnings) s += " " + p.pos(w.messages.front().start);
    add(s);
  }
  return out;
}

// A table row: argument text and what it gives (a summary, or "message @ line:column").
struct Case {
  std::string input;
  std::string expected;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.input; }

inline std::string outcome(const Parsed& p) { return p.ok() ? summary(p) : p.error(); }

}  // namespace lw::attr::testing
