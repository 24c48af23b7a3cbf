// `Level`: the verbosity level of `level = ...`, at the top level (the span's level) or inside
// `err(...)` / `ret(...)` (the event's level).
//
// Five variants name the framework's fixed levels; `Level::Path` carries a path the user wrote,
// emitted unchanged. The fixed variants convert implicitly: `Level lv = Level::Info;`.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/views.h"
#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

class Level {
 public:
  enum Kind : uint8_t { Trace, Debug, Info, Warn, Error, Path };

  // One of the five fixed levels (`k` is not `Path`).
  Level(Kind k);  // NOLINT: implicit, so that `Level::Info` is a Level
  // `Level::Path` holding `path`, a tree whose root is a Path.
  static Level from_path(syn::Tree path);

  Kind kind() const { return kind_; }
  // The path of `Level::Path`, else a null view.
  syn::Path path() const {
    return path_ ? path_->root().try_as<syn::Path>() : syn::Path();
  }

  // Reads `level = value` from a cursor standing on the keyword `level`; consumes the
  // keyword, the `=` and the value. The value, trying in this order:
  //   - a string literal: its value compared with "trace", "debug", "info", "warn", "error"
  //     ignoring ASCII case;
  //   - an integer literal: its value compared with 1 to 5;
  //   - an identifier that is neither `_` nor a keyword: a path starting there (generic
  //     arguments allowed, as in a type), `Level::Path`; its errors come back unchanged;
  //   - else "expected one of: string literal, integer literal, identifier".
  // A literal that matches no level fails with the bad-level message at the token after
  // the literal (at the end of the group: the end-of-input form).
  // Other failures: "expected `level`", "expected `=`".
  static Expected<Level> parse(syn::Parser& p);

  // Emit: a fixed level appends `::logweave::Level::TRACE` (`DEBUG`, `INFO`, `WARN`,
  // `ERROR`) with the call-site span, `::` joint then alone; a path appends its own tokens.
  void to_tokens(TokenStream& out) const;
  TokenStream tokens() const;

 private:
  Kind kind_;
  std::optional<syn::Tree> path_;
};

// The bad-level message.
inline constexpr const char* kUnknownLevelMessage =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
    "\"error\", or a number 1-5";

}  // namespace lw::attr
