#include "attr/suggest.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace lw::attr {

namespace {

constexpr std::array<std::string_view, 11> kOptions = {
    "name", "target", "parent", "follows_from", "level", "skip",
    "skip_all", "fields", "err", "ret", "crate",
};

constexpr size_t kMaxEdits = 2;
// Longer words are never within two edits of an option (the longest has 12 characters).
constexpr size_t kMaxWord = 16;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The edit distance with adjacent swaps (optimal string alignment), over three rolling rows.
size_t distance(std::string_view a, std::string_view b) {
  // Columns follow `b`, so `b` may have at most kMaxWord characters.
  std::array<size_t, kMaxWord + 1> before{}, prev{}, cur{};
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        // A swap costs one edit on top of the row two back: `naem` is 1 from `name`, not 2.
        cur[j] = std::min(cur[j], before[j - 2] + 1);
      }
    }
    before = prev;
    prev = cur;
  }
  return prev[b.size()];
}

// The closest of `options` to `word` (the first of equally close ones), if any is close.
template <size_t N>
std::optional<std::string_view> closest(std::string_view word,
                                        const std::array<std::string_view, N>& options) {
  if (word.empty() || word.size() > kMaxWord) return std::nullopt;
  std::optional<std::string_view> best;
  size_t best_distance = kMaxEdits + 1;
  for (std::string_view option : options) {
    size_t d = distance(word, option);
    if (d < best_distance && d < word.size()) {
      best = option;
      best_distance = d;
    }
  }
  return best;
}

constexpr std::array<std::string_view, 2> kSkipOptions = {"skip", "skip_all"};

}  // namespace

std::optional<std::string_view> suggest_option(std::string_view word) {
  return closest(word, kOptions);
}

std::optional<std::string_view> suggest_skip(std::string_view word) {
  return closest(word, kSkipOptions);
}

}  // namespace lw::attr
