/*
 * Throws `std::logic_error` out of line, so the `Expected` template needs no `<stdexcept>`.
 */
#include "tokens/error.h"

#include <stdexcept>

namespace lw {

void throw_wrong_access(bool wanted_value) {
  throw std::logic_error(wanted_value ? "Expected: the value of an error"
                                      : "Expected: the error of a value");
}

}  // namespace lw
