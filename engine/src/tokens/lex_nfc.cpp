/*
 * Brings text into Normalization Form C by taking it apart and putting it together again. to_nfc
 * decodes the text, expands each character with decompose, sorts the combining marks by class,
 * joins characters through compose and encodes the result as UTF-8. The steps depend on this
 * order, since composing relies on marks that are fully split and sorted. The code points and
 * their classes sit in two parallel arrays that must be changed together.
 */
#include "tokens/lex_nfc.h"

#include <algorithm>
#include <vector>

#include "tokens/lex_cursor.h"

namespace lw {
namespace {

// Hangul syllables are handled by arithmetic instead of tables: 19 leading consonants * 21 vowels
// * 28 trailing choices = 11172. Trailing index 0 means no trailing consonant, so kTBase lies one
// below the first real one.
constexpr uint32_t kHangulBase = 0xAC00;
constexpr uint32_t kHangulCount = 11172;
constexpr uint32_t kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr uint32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr uint32_t kNCount = kVCount * kTCount;

uint32_t combining_class(uint32_t c) {
  if (c < 0x300) return 0;
  const CombiningClass* t = nfc_tables::kCombiningClasses;
  const CombiningClass* end = t + nfc_tables::kCombiningClasses_size;
  // Finds the first range that starts after `c`; the range before it is the only one that can hold
  // `c`, and its upper end still has to be tested.
  const CombiningClass* it =
      std::upper_bound(t, end, c, [](uint32_t v, const CombiningClass& r) { return v < r.lo; });
  if (it == t) return 0;
  --it;
  return c <= it->hi ? it->ccc : 0;
}

const Decomposition* find_decomposition(uint32_t c) {
  // No character below U+00C0 has a canonical decomposition, so the search can be skipped.
  if (c < 0xC0) return nullptr;
  const Decomposition* t = nfc_tables::kDecompositions;
  const Decomposition* end = t + nfc_tables::kDecompositions_size;
  const Decomposition* it =
      std::lower_bound(t, end, c, [](const Decomposition& d, uint32_t v) { return d.cp < v; });
  return it != end && it->cp == c ? it : nullptr;
}

// Appends the full canonical decomposition of `c`. Decompositions are at most a few levels
// deep, so the explicit stack stays tiny.
void decompose(uint32_t c, std::vector<uint32_t>& out) {
  if (c >= kHangulBase && c < kHangulBase + kHangulCount) {
    // For U+AC01, s is 1: the leading and vowel indexes are 0 and the trailing one is 1, which
    // gives 0x1100, 0x1161, 0x11A8.
    uint32_t s = c - kHangulBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  uint32_t stack[32];
  size_t n = 0;
  stack[n++] = c;
  while (n > 0) {
    uint32_t x = stack[--n];
    const Decomposition* d = find_decomposition(x);
    // A character without a table entry is final. One that would need more room than the stack has
    // is also written as it is.
    if (!d || n + 2 > 32) {
      out.push_back(x);
      continue;
    }
    // The second part is pushed first, so that the first is popped and fully expanded before it
    // and the output keeps text order.
    if (d->second) stack[n++] = d->second;
    stack[n++] = d->first;
  }
}

// The primary composite of `a` and `b`, or 0.
uint32_t compose(uint32_t a, uint32_t b) {
  // Undoes the Hangul split in two steps: 0x1100 with 0x1161 gives 0xAC00, and that with 0x11A8
  // gives 0xAC01. The second step needs a syllable without a trailing consonant, hence the
  // remainder test.
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
    return kHangulBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  }
  if (a >= kHangulBase && a < kHangulBase + kHangulCount && (a - kHangulBase) % kTCount == 0 &&
      b > kTBase && b < kTBase + kTCount) {
    return a + (b - kTBase);
  }
  const Composition* t = nfc_tables::kCompositions;
  const Composition* end = t + nfc_tables::kCompositions_size;
  // Must order pairs just as the table is sorted, or the binary search would miss entries.
  auto before = [](const Composition& x, const Composition& key) {
    return x.first < key.first || (x.first == key.first && x.second < key.second);
  };
  const Composition* it = std::lower_bound(t, end, Composition{a, b, 0}, before);
  return it != end && it->first == a && it->second == b ? it->composite : 0;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool to_nfc(std::string_view text, std::string* out) {
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  // ASCII text is already normalized, so the usual identifier costs no allocation.
  if (ascii) return false;

  // Decompose.
  std::vector<uint32_t> d;
  d.reserve(text.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    int len;
    uint32_t c = decode_utf8(p, &len);
    p += len;
    decompose(c, d);
  }
  // Put each run of combining marks in canonical order (stable by combining class).
  std::vector<uint32_t> cls(d.size());
  for (size_t i = 0; i < d.size(); ++i) cls[i] = combining_class(d[i]);
  for (size_t i = 0; i < d.size();) {
    if (cls[i] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < d.size() && cls[j] != 0) ++j;
    if (j - i > 1) {
      std::vector<std::pair<uint32_t, uint32_t>> run;
      for (size_t k = i; k < j; ++k) run.emplace_back(cls[k], d[k]);
      // Marks of equal class must keep their order, because swapping them would change the text's
      // meaning; a plain sort could do that.
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
      for (size_t k = i; k < j; ++k) cls[k] = run[k - i].first, d[k] = run[k - i].second;
    }
    i = j;
  }
  // Compose: each character with the last starter, unless a character between them blocks.
  std::vector<uint32_t> r;
  r.reserve(d.size());
  size_t starter = SIZE_MAX;
  uint32_t last_class = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    uint32_t c = d[i];
    uint32_t cc = cls[i];
    // last_class is the class of the last character kept after the starter. With none kept, the
    // starter must be the last entry in `r`; otherwise the new class must be higher. After a kept
    // mark of class 220, one of class 230 may still join the starter, while a second 220 or
    // another starter is blocked.
    if (starter != SIZE_MAX && (last_class == 0 ? r.size() == starter + 1 : last_class < cc)) {
      uint32_t composite = compose(r[starter], c);
      if (composite) {
        // The composed character vanishes into the starter, so last_class stays as it was and
        // later marks can join too.
        r[starter] = composite;
        continue;
      }
    }
    if (cc == 0) {
      starter = r.size();
      last_class = 0;
    } else {
      last_class = cc;
    }
    r.push_back(c);
  }
  std::string s;
  s.reserve(text.size());
  for (uint32_t c : r) append_utf8(s, c);
  // Only the finished result shows whether the text was normalized already.
  if (s == text) return false;
  *out = std::move(s);
  return true;
}

}  // namespace lw
