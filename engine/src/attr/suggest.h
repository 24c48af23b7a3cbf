// "Did you mean": the option an unrecognised identifier was probably meant to be.
//
// A word is close to an option name when the two differ by at most two edits (insertions,
// deletions, substitutions, or swaps of adjacent characters; letter case ignored), and by
// fewer edits than the word has characters, so that short unrelated words (`a`, `x`) are not
// taken for options. The closest name wins; between equally close names, the first in the
// order of the argument list (`name`, `target`, `parent`, `follows_from`, `level`, `skip`,
// `skip_all`, `fields`, `err`, `ret`, `crate`).
#pragma once

#include <optional>
#include <string_view>

namespace lw::attr {

// The option name `word` is close to, or nothing. An option's own name is close to itself.
std::optional<std::string_view> suggest_option(std::string_view word);

// `skip` or `skip_all` when `word` is close to it (the closer of the two, `skip` when both are
// as close), whatever other option may be closer: a misspelt skip must not pass as a warning,
// or the parameter it meant to leave out would be recorded.
std::optional<std::string_view> suggest_skip(std::string_view word);

}  // namespace lw::attr
