// Error values: what every parser of the engine returns when it fails.
//
// An error holds one or more messages in order; each message is a text with a start span and
// an end span. An error raised at one token has both spans equal to that token's span; an error
// over a run of tokens has the first token's span as start and the last token's as end.
#pragma once

#include <cassert>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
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

// Thrown by `Expected` when the value of an error or the error of a value is asked for.
[[noreturn]] void throw_wrong_access(bool wanted_value);

// A value or an error value: a tagged union of the two (`std::variant` would do the same, at
// several times the compile time for each of the engine's many `Expected` types).
template <typename T>
class Expected {
  static_assert(std::is_nothrow_move_constructible_v<T>,
                "a move never fails, so that assigning keeps a value or an error");

 public:
  Expected(T value) : ok_(true) { ::new (&value_) T(std::move(value)); }  // NOLINT: implicit
  Expected(Error error) : ok_(false) { ::new (&error_) Error(std::move(error)); }  // NOLINT

  Expected(const Expected& o) : ok_(o.ok_) {
    if (ok_) {
      ::new (&value_) T(o.value_);
    } else {
      ::new (&error_) Error(o.error_);
    }
  }
  Expected(Expected&& o) noexcept : ok_(o.ok_) { move_from(o); }
  Expected& operator=(const Expected& o) {
    if (this != &o) *this = Expected(o);  // a copy that fails leaves this one as it was
    return *this;
  }
  Expected& operator=(Expected&& o) noexcept {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      move_from(o);
    }
    return *this;
  }
  ~Expected() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  // The value of an error, or the error of a value, is a programming error: asserted, and
  // thrown in builds without asserts (the C interface reports it as an internal error).
  T& value() & { check(true); return value_; }
  const T& value() const& { check(true); return value_; }
  T&& value() && { check(true); return std::move(value_); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error& error() & { check(false); return error_; }
  Error&& error() && { check(false); return std::move(error_); }

 private:
  void check(bool want_value) const {
    assert(ok_ == want_value);
    if (ok_ != want_value) throw_wrong_access(want_value);
  }
  // Constructs the member `o` holds (as `ok_` says) from it.
  void move_from(Expected& o) noexcept {
    if (ok_) {
      ::new (&value_) T(std::move(o.value_));
    } else {
      ::new (&error_) Error(std::move(o.error_));
    }
  }
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }

  union {
    T value_;
    Error error_;
  };
  bool ok_;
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
