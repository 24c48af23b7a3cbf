#include "expand/instrument_item.h"

#include <optional>
#include <string>
#include <utility>

#include "attr/crate_path.h"
#include "expand/async_trait_rewrite.h"
#include "expand/async_trait_shape.h"
#include "expand/compile_error.h"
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
};

// The precise path past its parse, which cannot fail.
Outcome expand_item_fn(syn::Tree item_fn, attr::InstrumentArgs args,
                       Diagnostics* diagnostics) {
  auto fn = item_fn.root().cast<syn::ItemFn>();
  syn::Signature sig = fn.sig();
  std::string name = function_name(sig);
  if (sig.has_qualifier("const")) {
    report(diagnostics, Diagnostic::Severity::Error, kConstFnMessage, Span::call_site());
    // A brace group, not parentheses: in item position `compile_error!(...)` without a `;`
    // makes the compiler report a second error.
    return {quote("compile_error! { #message }", {{"message", QArg::str(kConstFnMessage)}}),
            false};
  }
  // Async-trait style functions (a plain fn returning a boxed `async move` block, or calling
  // an inner `async fn`) get the span on their inner future.
  if (auto info = AsyncInfo::from_fn(fn)) {
    return {gen_async(std::move(*info), std::move(args), name, diagnostics)};
  }
  MaybeItemFn f = MaybeItemFn::from_item_fn(std::move(item_fn));
  return {gen_function(f.as_ref(), std::move(args), name, syn::TypePath(), diagnostics)};
}

// The speculative path: the item read with its body left as tokens; never fails (a parse
// error is the answer, as its compile-error tokens).
Outcome expand_speculative(attr::InstrumentArgs args, const TokenStream& item,
                           Diagnostics* diagnostics) {
  Expected<MaybeItemFn> f = MaybeItemFn::parse_tokens(item);
  if (!f.ok()) return {error_output(f.error(), diagnostics), false};
  std::string name = function_name(f->signature);
  return {gen_function(f->as_ref(), std::move(args), name, syn::TypePath(), diagnostics)};
}

// An impl block: its methods instrumented. A block whose items do not read (not even a method
// with its body unparsed) is kept as written, followed by the error, so that what it defines
// stays defined; one whose head does not read, or that tokens follow, gives the error alone.
Outcome expand_impl_block(attr::InstrumentArgs args, const TokenStream& item,
                          Diagnostics* diagnostics) {
  bool head_read = false;
  Expected<ImplBlock> block = ImplBlock::read(item, &head_read);
  if (block.ok()) return {gen_impl_block(std::move(block).value(), args, diagnostics)};
  if (!head_read) return {error_output(block.error(), diagnostics), false};
  TokenStream out = item;
  out.append(error_output(block.error(), diagnostics));
  return {std::move(out)};
}

Outcome expand(attr::InstrumentArgs args, TokenStream item, Diagnostics* diagnostics) {
  // The precise path fails only in its parse, before it uses the
  // arguments or reports anything: after a successful parse the arguments are its own, and
  // otherwise the arguments and the item go to the fallback as they are.
  // The tree refers to the item's tokens, which stay here until the expansion is made.
  Expected<syn::Tree> item_fn = parse_item_fn(item);
  if (item_fn.ok()) {
    return expand_item_fn(std::move(item_fn).value(), std::move(args), diagnostics);
  }
  if (ImplBlock::starts(item)) return expand_impl_block(std::move(args), item, diagnostics);
  return expand_speculative(std::move(args), item, diagnostics);
}

// Switched off: the function as written, followed by what the expansion reports (its errors
// as `compile_error!` items, its warnings in a `const _` item). An answer of errors alone stays
// as it is.
TokenStream checked_only(attr::InstrumentArgs args, TokenStream item, Diagnostics* diagnostics) {
  Diagnostics local;
  Diagnostics* reported = diagnostics ? diagnostics : &local;
  const size_t before = reported->size();
  TokenStream warnings = args.parse_warnings.empty() ? TokenStream() : args.warnings();
  TokenStream original = item;
  Outcome expanded = expand(std::move(args), std::move(item), reported);
  if (!expanded.is_function) return std::move(expanded.tokens);
  TokenStream out = std::move(original);
  for (size_t i = before; i < reported->size(); ++i) {
    const Diagnostic& d = (*reported)[i];
    if (d.severity == Diagnostic::Severity::Error) {
      out.append(compile_error_tokens(Error(d.message, d.span)));
    }
  }
  if (!warnings.empty()) {
    quote_into(out, Span::call_site(), "const _: () = #warnings;", {{"warnings", warnings}});
  }
  return out;
}

}  // namespace

TokenStream error_output(const Error& error, Diagnostics* diagnostics) {
  for (const Message& m : error.messages) {
    report(diagnostics, Diagnostic::Severity::Error, m.text, m.start);
  }
  return compile_error_tokens(error);
}

TokenStream instrument_item(attr::InstrumentArgs args, TokenStream item, Mode mode,
                            Diagnostics* diagnostics) {
  if (mode == Mode::CheckOnly) return checked_only(std::move(args), std::move(item), diagnostics);
  std::optional<TokenStream> crate_path = std::move(args.crate_path);
  Outcome out = expand(std::move(args), std::move(item), diagnostics);
  if (crate_path) return attr::replace_framework_path(out.tokens, *crate_path);
  return std::move(out.tokens);
}

}  // namespace lw::expand
