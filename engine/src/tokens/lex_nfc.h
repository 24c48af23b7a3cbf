// Normalization Form C for identifiers: the compiler hands an identifier over normalized, so
// `e` followed by a combining acute accent arrives as `é`. The tables behind it are generated
// (scripts/gen-lexer-unicode.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

struct Decomposition {
  uint32_t cp;
  uint32_t first;
  uint32_t second;  // 0 for a single-character decomposition
};
struct Composition {
  uint32_t first;
  uint32_t second;
  uint32_t composite;
};
struct CombiningClass {
  uint32_t lo;
  uint32_t hi;
  uint32_t ccc;
};

namespace nfc_tables {
extern const Decomposition kDecompositions[];  // sorted by cp
extern const size_t kDecompositions_size;
extern const Composition kCompositions[];  // sorted by (first, second)
extern const size_t kCompositions_size;
extern const CombiningClass kCombiningClasses[];  // sorted ranges, non-zero classes only
extern const size_t kCombiningClasses_size;
}  // namespace nfc_tables

// Puts `text` (well-formed UTF-8) in Normalization Form C. Returns false, and leaves `out`
// alone, when `text` already is in that form.
bool to_nfc(std::string_view text, std::string* out);

}  // namespace lw
