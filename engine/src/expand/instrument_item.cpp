#include "expand/instrument_item.h"

#include <optional>
#include <string>
#include <utility>

#include "attr/crate_path.h"
#include "expand/async_trait_rewrite.h"
#include "expand/async_trait_shape.h"
#include "expand/context.h"
#include "expand/emitter.h"
#include "expand/gen_function.h"
#include "expand/impl_block.h"
#include "expand/maybe_item_fn.h"
#include "tokens/quote.h"

namespace lw::expand {

namespace {

std::string function_name(syn::Signature signature) {
  const Token* ident = signature.ident();
  return ident ? ident->ident_text() : std::string();
}

// The expansion of a function with parsed arguments, and whether the answer is the function
// (else it is errors alone: a `const fn`, an item that is no function).
struct Outcome {
  TokenStream tokens;
  bool is_function = true;
  // The item given back as written, unread (a syntax error the compiler reports itself): no
  // warnings either.
  bool as_written = false;
};

// Whether a parse error is one of syntax, which the compiler reports too, rather than a limit
// of the engine's own.
bool is_syntax_error(const Error& error) {
  for (const Message& m : error.messages) {
    if (m.text == syn::Parser::kTooDeepMessage) return false;
  }
  return true;
}

// Whether the item's last token tree is a brace group (a function with a body ends in one).
bool ends_in_braces(const TokenStream& item) {
  if (item.empty()) return false;
  const Token& last = item.tokens().back();
  return last.is_close() && item.tokens()[item.size() - 1 - last.match].is_open(Delimiter::Brace);
}

// The precise path past its parse, which cannot fail.
Outcome expand_item_fn(syn::Tree item_fn, TokenStream& item, const attr::InstrumentArgs& args,
                       Diagnostics* diagnostics) {
  auto fn = item_fn.root().cast<syn::ItemFn>();
  syn::Signature sig = fn.sig();
  std::string name = function_name(sig);
  if (sig.has_qualifier("const")) {
    // A brace group, not parentheses: in item position `compile_error!(...)` without a `;`
    // makes the compiler report a second error.
    return {Emitter(diagnostics).error(kConstFnMessage, Span::call_site()), false};
  }
  // Async-trait style functions (a plain fn returning a boxed `async move` block, or calling
  // an inner `async fn`) get the span on their inner future.
  if (auto info = AsyncInfo::from_fn(fn)) {
    return {gen_async(*info, Context(args, name, diagnostics))};
  }
  MaybeItemFn f = MaybeItemFn::from_item_fn(std::move(item_fn));
  // Planned while the tree is there, written once it has gone with its records: the body's
  // tokens stand in the item (the tree refers to them), and the answer is written over the
  // item, around the body; or they stand in the statements printed anew, kept here.
  // An item of ordinary size is written beside: fewer instructions (its vector has no room
  // past its tokens when it is a copy, and the answer is small).
  FunctionPlan plan = plan_function(f.as_ref(), Context(args, name, diagnostics));
  TokenStream rebuilt_body = std::move(f.rebuilt_body);
  if (f.tree.owns_tokens()) return {std::move(plan).write()};
  f = MaybeItemFn();
  if (item.size() < kLargeItemTokens) return {std::move(plan).write()};
  return {std::move(plan).write_over(std::move(item))};
}

// The speculative path: the item read with its body left as tokens; never fails. A function
// (with a body) whose signature does not read is given back as written: the compiler read it
// as a function before the macro ran and has reported its syntax errors, which it finds again
// in the same tokens and does not repeat. Any other item that does not read, and a limit of
// the engine's, give the parse error alone, as its compile-error tokens.
Outcome expand_speculative(const attr::InstrumentArgs& args, const TokenStream& item,
                           Diagnostics* diagnostics) {
  Expected<MaybeItemFn> f = MaybeItemFn::parse_tokens(item);
  if (!f.ok() && is_syntax_error(f.error()) && starts_fn_item(item) && ends_in_braces(item)) {
    return {item, true, true};
  }
  if (!f.ok()) return {Emitter(diagnostics).error(f.error()), false};
  std::string name = function_name(f->signature);
  return {gen_function(f->as_ref(), Context(args, name, diagnostics))};
}

// An impl block: its methods instrumented. A block that does not read (not even each method
// with its body unparsed) is kept as written, with no error of the macro's own: the compiler
// read it as an impl block before the macro ran and has reported its syntax errors, which it
// finds again in the same tokens and does not repeat. Only a limit of the engine's (nesting
// too deep) is reported, after the block.
Outcome expand_impl_block(const attr::InstrumentArgs& args, const TokenStream& item,
                          Diagnostics* diagnostics) {
  Expected<ImplBlock> block = ImplBlock::read(item);
  if (block.ok()) return {gen_impl_block(std::move(block).value(), args, diagnostics)};
  // A limit of the engine's is reported, after the block (which stays defined).
  if (is_syntax_error(block.error())) return {item, true, true};
  TokenStream out = item;
  out.append(Emitter(diagnostics).error(block.error()));
  return {std::move(out)};
}

Outcome expand(const attr::InstrumentArgs& args, TokenStream item, Diagnostics* diagnostics) {
  // The precise path fails only in its parse, before it reports anything: otherwise the item
  // goes to the fallback as it is. The tree refers to the item's tokens, which stay here until
  // the expansion is made (the precise path writes it over them).
  Expected<syn::Tree> item_fn = parse_item_fn(item);
  if (item_fn.ok()) {
    return expand_item_fn(std::move(item_fn).value(), item, args, diagnostics);
  }
  if (ImplBlock::starts(item)) return expand_impl_block(args, item, diagnostics);
  return expand_speculative(args, item, diagnostics);
}

// Switched off: the function as written, followed by what the expansion reports (its errors
// as `compile_error!` items, its warnings in a `const _` item). An answer of errors alone stays
// as it is. The errors are written again from what the expansion recorded, by the same
// emitter, in item position (the expansion may have written one as an expression).
TokenStream checked_only(const attr::InstrumentArgs& args, TokenStream item,
                         Diagnostics* diagnostics) {
  Diagnostics local;
  Diagnostics* reported = diagnostics ? diagnostics : &local;
  const size_t before = reported->size();
  TokenStream warnings = args.parse_warnings.empty() ? TokenStream() : args.warnings();
  TokenStream original = item;
  Outcome expanded = expand(args, std::move(item), reported);
  if (!expanded.is_function || expanded.as_written) return std::move(expanded.tokens);
  TokenStream out = std::move(original);
  Emitter again(nullptr);  // recorded once already
  for (size_t i = before; i < reported->size(); ++i) {
    const Diagnostic& d = (*reported)[i];
    if (d.severity == Diagnostic::Severity::Error) out.append(again.error(d.message, d.span));
  }
  if (!warnings.empty()) {
    quote_into(out, Span::call_site(), "const _: () = #warnings;", {{"warnings", warnings}});
  }
  return out;
}

}  // namespace

TokenStream instrument_item(attr::InstrumentArgs args, TokenStream item, Mode mode,
                            Diagnostics* diagnostics) {
  if (mode == Mode::CheckOnly) return checked_only(args, std::move(item), diagnostics);
  std::optional<TokenStream> crate_path = std::move(args.crate_path);
  Outcome out = expand(args, std::move(item), diagnostics);
  if (crate_path) return attr::replace_framework_path(out.tokens, *crate_path);
  return std::move(out.tokens);
}

}  // namespace lw::expand
