// Token streams as text: source text that lexes back to the same tokens, and the canonical
// one-line text that tests and the `--raw` output compare.
//
// Both walk the flat stream in one loop, so a stream of any nesting depth prints without
// recursion. An invisible group (delimiter none) has no text of its own: its content prints
// in its place.
#pragma once

#include <string>

#include "tokens/token.h"

namespace lw {

// Rust source text that the lexer reads back as the same tokens (`TokenStream::same_as`), for
// every stream the lexer produces. What lexing back needs:
//   - nothing follows a joint punctuation (`::`, `&&`, `..=`, and `'a` for a lifetime);
//   - a space follows an alone punctuation when the next token is punctuation too (`: :` is two
//     alone colons, `::` a joint one and an alone one);
//   - a space separates two identifiers or literals, and a number from a following `.`;
//   - raw identifiers print with their `r#`.
// Beyond that the text is spaced for reading: one space between tokens, none inside
// parentheses and brackets, one inside a non-empty brace group, none in `a::b`, `x.y`, `f(a)`,
// `v[0]`, `m!(x)`, `#[a]`, `x: T`, `x?`, nor before `,` and `;`. Example:
// `fn f<'a>(x: &'a u8) -> Option<u8> { x.0.1; a::b }` prints as
// `fn f < 'a > (x: & 'a u8) -> Option < u8 > { x.0.1; a::b }`.
std::string print_source(const TokenStream& s);

// The canonical token text. The rule: one space between adjacent tokens, where an open and a
// close delimiter count as tokens, except that
//   - nothing follows a joint punctuation, so `::`, `=>` and `||` come out glued;
//   - nothing follows an open delimiter or precedes a close delimiter: a group is its open
//     delimiter, its content's canonical text and its close delimiter, without inner padding;
//   - an invisible group is its content alone.
// Examples:
//   `f(a, b)`                     -> `f (a , b)`
//   `module_path!()`              -> `module_path ! ()`
//   `::logweave::Level::INFO`     -> `:: logweave :: Level :: INFO`
//   `x => { a || b }`             -> `x => {a || b}`
//   `#[doc = " x"]`               -> `# [doc = " x"]`
//   `&'a T`                       -> `& 'a T`
//   `-> u8`                       -> `-> u8` lexed from source (the `-` is joint), `- > u8`
//                                    when generated (every generated `-` stands alone)
std::string canonical_text(const TokenStream& s);

}  // namespace lw
