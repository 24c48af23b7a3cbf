// `EventArgs`: the options of `err(...)` and `ret(...)`, the level and the formatting of the
// event emitted for a returned error or value.
//
//   err                      no level, FormatMode::Default
//   err(Debug)               err(level = "warn")      err(level = 4, Display)
#pragma once

#include <cstdint>
#include <optional>

#include "attr/level.h"
#include "syntax/parser.h"
#include "tokens/error.h"

namespace lw::attr {

enum class FormatMode : uint8_t {
  Default,  // no mode word: the event's owner chooses (errors `%`, values `?`)
  Display,  // `Display`
  Debug,    // `Debug`
};

struct EventArgs {
  std::optional<Level> level;  // the `level = ...` of the group, if any
  FormatMode mode = FormatMode::Default;

  // Reads the optional parenthesis group from a cursor standing just after the keyword `err`
  // or `ret`. Without a parenthesis group next: the default EventArgs, nothing consumed.
  // Inside the group: one argument, then, unless the group ends, `,` ("expected `,` or `)`"
  // at the offending token) and one more argument; anything left is reported as "unexpected
  // token, expected `)`" when the parse finishes. One argument is, tried in this order:
  //   - `level = ...` (Level::parse); a second one: "expected only a single `level`
  //     argument" at it;
  //   - after a mode word, anything else: "expected only a single format argument" (at the
  //     end of the group: the end-of-input form);
  //   - an identifier (not `_`, not a keyword): `Debug` or `Display`, letter case and `r#`
  //     mattering; another: "unknown event formatting mode, expected either `Debug` or
  //     `Display`" at it;
  //   - else nothing (so `err()` is `err`).
  static Expected<EventArgs> parse(syn::Parser& p);

  // The stored level, else `dflt`. (The operation `level(default)`; named apart from the
  // member.)
  Level level_or(Level dflt) const { return level ? *level : std::move(dflt); }
};

}  // namespace lw::attr
