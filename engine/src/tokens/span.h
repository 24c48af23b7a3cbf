// Spans: where a token came from.
//
// The engine never sees source positions directly. A span is a pair of indices into a span
// table that the caller owns: the bridge's table of compiler spans, or the lexer's table of
// source positions. Index 0 is the call site. A span whose two indices are equal is one input
// span; a span whose indices differ is the join of the first token's span to the last token's,
// which the owner of the table resolves (joined where the compiler can join, the first span
// otherwise).
#pragma once

#include <cstdint>

namespace lw {

// The largest index a span can hold.
inline constexpr uint32_t kMaxSpanIndex = 0x7fffffffu;

struct Span {
  uint32_t first = 0;
  uint32_t last : 31 = 0;
  uint32_t located : 1 = false;  // the position of [first, last], the resolution of the call site

  static constexpr Span call_site() { return Span{0, 0}; }
  static constexpr Span input(uint32_t index) { return Span{index, index}; }
  // The position of `position`, resolved at the call site. At the call site it is the call site.
  static constexpr Span located_at(Span position) {
    if (position.is_call_site()) return call_site();
    return Span{position.first, position.last, true};
  }

  constexpr bool is_call_site() const { return first == 0 && last == 0; }
  constexpr bool is_joined() const { return first != last; }
  // Whether names with this span resolve where the macro was called: true for the call site and
  // for a located span, false for a span of the input.
  constexpr bool resolves_at_call_site() const { return is_call_site() || located; }

  // The span from the start of `a` to the end of `b`, resolved as `a` is. A call-site span joins
  // to nothing: the result is then `a`, as the compiler's join falls back to the first span.
  static constexpr Span join(Span a, Span b) {
    if (a.is_call_site() || b.is_call_site()) return a;
    return Span{a.first, b.last, a.located};
  }

  friend constexpr bool operator==(Span a, Span b) {
    return a.first == b.first && a.last == b.last && a.located == b.located;
  }
};
static_assert(sizeof(Span) == 8);

}  // namespace lw
