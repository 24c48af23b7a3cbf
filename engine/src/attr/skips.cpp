/*
 * Builds the set of skipped names in two passes, the list's syntax first and its duplicates
 * second. The option checks run before the cursor moves, which puts their errors at the keyword.
 */
#include "attr/skips.h"

#include <vector>

#include "attr/sink.h"

namespace lw::attr {

const Token* Skips::find(std::string_view text) const {
  auto it = idents_.find(text);
  return it == idents_.end() ? nullptr : &it->second;
}

bool Skips::insert(Token ident) {
  // The key is built first, because the next line moves `ident` away.
  std::string key = ident.ident_text();
  return idents_.emplace(std::move(key), std::move(ident)).second;
}

Expected<Skips> Skips::parse(syn::Parser& p) {
  (void)p.eat_keyword("skip");  // optional: the caller has peeked it
  std::vector<Token> list;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](syn::Parser& sub) -> Status {
    while (!sub.eof()) {
      const Token* t = sub.peek();
      LW_TRY_STATUS(sub.expect_any_ident());
      list.push_back(*t);
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  Skips skips;
  // Duplicates are looked for only once the whole list has been read: `skip(a, a, 1)` fails at
  // `1`, not at the second `a`.
  for (Token& ident : list) {
    // Kept aside for the error, since `insert` takes the token over even when it refuses it.
    Span at = ident.span;
    if (!skips.insert(std::move(ident))) return Error("tried to skip the same field twice", at);
  }
  return skips;
}

Expected<Skips> Skips::parse_option(syn::Parser& p, const Skips& before, bool skip_all_before) {
  if (!before.empty()) return p.error("expected only a single `skip` argument");
  if (skip_all_before) return p.error("expected either `skip` or `skip_all` argument");
  return parse(p);
}

Status Skips::check_skip_all(const syn::Parser& p, const Skips& before, bool skip_all_before) {
  if (skip_all_before) return p.error("expected only a single `skip_all` argument");
  if (!before.empty()) return p.error("expected either `skip` or `skip_all` argument");
  return ok_status();
}

}  // namespace lw::attr
