// `InstrumentArgs`: everything written inside `#[instrument(...)]`, parsed.
//
// The argument list is flat, in any order, each argument recognised by its first token:
//
//   name = "span" | name = IDENT | "span"      target = "t" | target = IDENT
//   parent = expr    follows_from = expr    level = ...    skip(a, b)    skip_all
//   fields(...)      err | err(...)         ret | ret(...)  ,
//
// Commas carry nothing and may stand anywhere. A token tree that begins no argument is not an
// error: it is recorded in `parse_warnings` and skipped (`warnings()` turns the records into
// compiler warnings). An option given twice, and `skip` together with `skip_all`, end the
// parse with an error on the later keyword; a later `err` or `ret` replaces an earlier one.
//
// Everything the set holds keeps the tokens and spans the user wrote, and is owned by the set:
// copying a set is a deep copy. The accessors of the span's level and target are named
// `level_or_default()` and `target_tokens()`, apart from the members `level` and `target`.
// The expansion reads a set by reference and changes nothing in it (expand/context.h).
#pragma once

#include <optional>
#include <vector>

#include "attr/event_args.h"
#include "attr/fields.h"
#include "attr/level.h"
#include "attr/lit_str_or_ident.h"
#include "attr/skips.h"
#include "syntax/views.h"
#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

struct InstrumentArgs {
  std::optional<Level> level;               // `level = ...`
  std::optional<LitStrOrIdent> name;        // `name = ...` or a bare string literal
  std::optional<LitStrOrIdent> target;      // `target = ...`
  std::optional<syn::Tree> parent;          // `parent = expr`
  std::optional<syn::Tree> follows_from;    // `follows_from = expr`
  Skips skips;                              // `skip(...)`
  bool skip_all = false;                    // `skip_all`
  std::optional<Fields> fields;             // `fields(...)`
  std::optional<EventArgs> err_args;        // `err`, `err(...)`
  std::optional<EventArgs> ret_args;        // `ret`, `ret(...)`
  std::optional<TokenStream> crate_path;    // `crate = path`: the framework's path
  // One per unrecognised token tree, in input order: the message "expected one of: `name`,
  // string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`,
  // `fields`, `err`, `ret`, `,`" with both spans at that token (a group: its Open).
  std::vector<Error> parse_warnings;

  // The span's level: a copy of `level`, else Level::Info. (The accessor `level`.)
  Level level_or_default() const;
  // The target tokens: the `target` token as written, else `module_path!()` with the
  // call-site span. New tokens on every call. (The accessor `target`.)
  TokenStream target_tokens() const;
  // The warning tokens: one brace group (call-site span) holding, per entry of
  // `parse_warnings` in order, a block that makes the compiler warn at the entry's span:
  //   #[warn(deprecated)] { #[deprecated(since = "not actually deprecated", note = N)]
  //   const LOGWEAVE_INSTRUMENT_WARNING: () = (); let _ = LOGWEAVE_INSTRUMENT_WARNING; }
  // every token of a block with the entry's span, N the string literal of "found
  // unrecognized input, " followed by the entry's message. `{}` without entries.
  TokenStream warnings() const;
};

// Parses the argument tokens as a whole (the top level: end-of-input errors at the call
// site). The first error ends the parse; tokens left inside a group are reported as
// "unexpected token, expected `)`" (`}`, `]`) once everything else has been read. An
// invisible group around a single token (a `macro_rules!` fragment) is read as that token
// (invisible_groups.h); one of more tokens where an argument starts holds arguments (a
// `$m:meta` such as `skip(a)`), read as if written in its place.
Expected<InstrumentArgs> parse_instrument_args(const TokenStream& args);

// The argument grammar on a parser, reading to its end; the caller calls `finish()`.
Expected<InstrumentArgs> parse_instrument_args(syn::Parser& p);

}  // namespace lw::attr
