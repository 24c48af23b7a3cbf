// The wire form: how token streams travel between the Rust bridge and the engine.
//
// The bridge keeps the compiler's spans in a table on its side and sends only indices into it;
// tokens are sent flat, in the same order as the engine's token model (an Open record, the
// group's content, a Close record), so neither side recurses on nesting.
//
// All integers are little-endian. `varint` is unsigned LEB128 of at most five bytes (a u32).
//
//   input   magic "LWI1", u8 flags, u32 span_count, u32 args_count, u32 item_count,
//           then args_count records (the attribute's arguments) and item_count records (the
//           item); nothing may follow
//   output  magic "LWO1", u32 count, then count records; nothing may follow
//
//   record  u8 tag, span, payload
//     tag & 0x7f   0 identifier        payload: varint length, UTF-8 name without `r#`
//                  1 raw identifier    payload: as 0
//                  2 punct, alone      payload: u8 character
//                  3 punct, joint      payload: u8 character
//                  4 literal           payload: varint length, source text
//                  5 + delimiter       Open (5 parenthesis, 6 brace, 7 bracket, 8 none)
//                  9 Close             (closes the innermost open group)
//                 10 identifier, 11 raw identifier, as 0 and 1, of a name outside ASCII:
//                    output only (the engine's answer tags such names so, and every name it
//                    answers is one the compiler accepts as an identifier)
//                 12 input group unchanged, output only: no payload; the span is the one
//                    entry of an input group's Open, and the record stands for that group's
//                    records as they came in, Open to Close (the bridge hands back the
//                    compiler's own group). Only for a group that holds no name outside ASCII
//     tag & 0x80   the span is a join: two varints `first`, `last`; otherwise one varint
//                  that is both
//     tag & 0x40   the span is located: the position of that span (or join), the resolution
//                  (hygiene) of the call site
//
// Every span index is below span_count (index 0 is the call site). Opens and Closes pair up
// within each stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::wire {

inline constexpr uint8_t kInputMagic[4] = {'L', 'W', 'I', '1'};
inline constexpr uint8_t kOutputMagic[4] = {'L', 'W', 'O', '1'};

// Input flags.
inline constexpr uint8_t kFlagFailForTesting = 0x01;  // the C ABI throws before expanding
inline constexpr uint8_t kFlagCheckOnly = 0x02;       // switched off: the item as written
inline constexpr uint8_t kKnownFlags = kFlagFailForTesting | kFlagCheckOnly;

enum Tag : uint8_t {
  kIdent = 0,
  kIdentRaw = 1,
  kPunctAlone = 2,
  kPunctJoint = 3,
  kLiteral = 4,
  kOpen = 5,  // + static_cast<uint8_t>(Delimiter)
  kClose = 9,
  kIdentUnicode = 10,
  kIdentRawUnicode = 11,
  kUnchangedGroup = 12,
  kJoinedSpan = 0x80,
  kLocatedSpan = 0x40,
};
inline constexpr uint8_t kSpanBits = kJoinedSpan | kLocatedSpan;

struct Input {
  uint8_t flags = 0;
  uint32_t span_count = 1;
  TokenStream args;
  TokenStream item;
};

// Decodes an input buffer. A malformed buffer (wrong magic, truncated, bad tag, unbalanced
// groups, span index outside the table, trailing bytes) is an error value; nothing is read
// outside [data, data + len).
Expected<Input> decode_input(const uint8_t* data, size_t len);

// The input an answer refers to: the two streams as decoded, whose tokens are the span table's
// entries 1, 2, ... in order (the arguments first). Empty when the answer is to name no group.
struct InputStreams {
  TokenSlice args;
  TokenSlice item;
};

// Encodes the engine's answer. Every span must lie in a table of `span_count` entries, the
// groups must pair up, and every identifier must be one the compiler accepts as written (so
// that the bridge makes it without checking); otherwise the answer is an error value (an
// engine fault). A group of the answer that is a group of `input` as it came, token for token
// and span for span, is written as one "input group unchanged" record.
Expected<std::vector<uint8_t>> encode_output(const TokenStream& out, uint32_t span_count,
                                             InputStreams input = {});

// The other two directions, for tests and tools that stand in for the bridge. An "input group
// unchanged" record is read as that group's tokens, taken from `input`.
std::vector<uint8_t> encode_input(const TokenStream& args, const TokenStream& item,
                                  uint32_t span_count, uint8_t flags = 0);
Expected<TokenStream> decode_output(const uint8_t* data, size_t len, uint32_t span_count,
                                    InputStreams input = {});

}  // namespace lw::wire
