// The engine's C interface, the one function the Rust bridge calls (see entry/wire.h for the
// buffers). The engine keeps nothing after a call returns; the answer's buffer belongs to the
// caller until it hands it to `lw_free_output`. No exception leaves these functions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LW_STATUS_OK = 0,              // `data` holds an output buffer
  LW_STATUS_MALFORMED_INPUT = 1, // `data` holds a UTF-8 message
  LW_STATUS_INTERNAL_ERROR = 2,  // `data` holds a UTF-8 message
};

typedef struct lw_output {
  uint8_t* data;  // may be null (with len 0) if even the message could not be allocated
  size_t len;
} lw_output;

// Expands one attribute call: `in` is an input buffer of `len` bytes. Fills `*out` and returns
// one of the statuses above.
int32_t lw_expand(const uint8_t* in, size_t len, lw_output* out);

// Frees what `lw_expand` put in `*out` and empties it. Safe on an empty output.
void lw_free_output(lw_output* out);

#ifdef __cplusplus
}
#endif
