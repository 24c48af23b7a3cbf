// Error values: what every parser of the engine returns when it fails.
//
// An error holds one or more messages in order; each message is a text with a start span and
// an end span. An error raised at one token has both spans equal to that token's span; an error
// over a run of tokens has the first token's span as start and the last token's as end.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tokens/span.h"

namespace lw {

struct Message {
  std::string text;
  Span start;
  Span end;
};

struct Error {
  std::vector<Message> messages;

  Error() = default;
  Error(std::string text, Span at) { messages.push_back({std::move(text), at, at}); }
  Error(std::string text, Span start, Span end) {
    messages.push_back({std::move(text), start, end});
  }

  // Appends the messages of `other` after this error's own.
  void combine(Error other) {
    for (auto& m : other.messages) messages.push_back(std::move(m));
  }
  const std::string& first_text() const { return messages.front().text; }
};

// A value or an error value.
template <typename T>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Expected(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error& error() & { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// For operations that give nothing but can fail.
struct Unit {};
using Status = Expected<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace lw

// Propagates an error: `LW_TRY(auto x, parse_thing(s));` or `LW_TRY_STATUS(check(s));`.
#define LW_CONCAT_(a, b) a##b
#define LW_CONCAT(a, b) LW_CONCAT_(a, b)
#define LW_TRY_IMPL(tmp, decl, expr)              \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return std::move(tmp).error();   \
  decl = std::move(tmp).value()
#define LW_TRY(decl, expr) LW_TRY_IMPL(LW_CONCAT(lw_try_, __LINE__), decl, expr)
#define LW_TRY_STATUS(expr)                                        \
  do {                                                             \
    auto lw_status_ = (expr);                                      \
    if (!lw_status_.ok()) return std::move(lw_status_).error();    \
  } while (0)
