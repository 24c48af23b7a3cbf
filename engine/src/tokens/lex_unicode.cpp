/*
 * Binary search over inclusive code point ranges, which must be sorted and must not overlap; an
 * empty table matches nothing.
 */
#include "tokens/lex_unicode.h"

namespace lw {

bool in_ranges(const CharRange* table, size_t size, uint32_t c) {
  size_t lo = 0;
  size_t hi = size;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (c < table[mid].lo) {
      hi = mid;
    } else if (c > table[mid].hi) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace lw
