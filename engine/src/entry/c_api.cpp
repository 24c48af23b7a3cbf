#include "entry/c_api.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "entry/instrument.h"
#include "entry/wire.h"

namespace {

// Copies `n` bytes into a fresh buffer of `out`. Allocates with malloc and never throws, so
// it is safe inside a catch handler.
void fill(lw_output* out, const void* a, size_t na, const void* b = nullptr, size_t nb = 0) noexcept {
  // At least one byte is requested because malloc(0) may return null, which callers would take for
  // lack of memory.
  out->data = static_cast<uint8_t*>(std::malloc(na + nb == 0 ? 1 : na + nb));
  out->len = 0;
  if (out->data == nullptr) return;
  if (na) std::memcpy(out->data, a, na);
  if (nb) std::memcpy(out->data + na, b, nb);
  out->len = na + nb;
}

int32_t fail(lw_output* out, int32_t status, const char* prefix, const char* what) noexcept {
  // Frees what an earlier `fill` left; null is fine for free.
  std::free(out->data);
  fill(out, prefix, std::strlen(prefix), what, std::strlen(what));
  return status;
}

}  // namespace

extern "C" int32_t lw_expand(const uint8_t* in, size_t len, lw_output* out) {
  if (out == nullptr) return LW_STATUS_INTERNAL_ERROR;
  out->data = nullptr;
  out->len = 0;
  // The words of this call are interned for this call only.
  lw::InternScope words;
  try {
    auto input = lw::wire::decode_input(in, len);
    if (!input.ok()) {
      return fail(out, LW_STATUS_MALFORMED_INPUT, "", input.error().first_text().c_str());
    }
    if (input->flags & lw::wire::kFlagFailForTesting) {
      throw std::runtime_error("failure forced for testing");
    }
    const uint32_t span_count = input->span_count;
    const lw::entry::Mode mode = (input->flags & lw::wire::kFlagCheckOnly)
                                     ? lw::entry::Mode::CheckOnly
                                     : lw::entry::Mode::Expand;
    // An item of ordinary size is expanded from a copy: the input stays, so that the answer
    // can name the groups it keeps as they came (the bridge then hands back the compiler's
    // own group). A large item is moved into the expansion instead, which writes the answer
    // over it, and every group goes out record by record: a copy would be the largest thing
    // held at the peak.
    lw::TokenStream result;
    lw::wire::InputStreams kept;
    if (input->item.size() < lw::entry::kLargeItemTokens) {
      result = lw::entry::instrument(input->args, input->item, mode);
      kept = {input->args, input->item};
    } else {
      result = lw::entry::instrument(std::move(input->args), std::move(input->item), mode);
    }
    auto bytes = lw::wire::encode_output(result, span_count, kept);
    if (!bytes.ok()) return fail(out, LW_STATUS_INTERNAL_ERROR, "", bytes.error().first_text().c_str());
    fill(out, bytes->data(), bytes->size());
    if (out->data == nullptr) return fail(out, LW_STATUS_INTERNAL_ERROR, "", "out of memory");
    return LW_STATUS_OK;
  } catch (const std::exception& e) {
    return fail(out, LW_STATUS_INTERNAL_ERROR, "exception: ", e.what());
  } catch (...) {
    return fail(out, LW_STATUS_INTERNAL_ERROR, "", "unknown exception");
  }
}

extern "C" void lw_free_output(lw_output* out) {
  if (out == nullptr) return;
  std::free(out->data);
  // Reset so that a second call frees null instead of the same buffer.
  out->data = nullptr;
  out->len = 0;
}
