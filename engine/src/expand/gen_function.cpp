#include "expand/gen_function.h"

#include <string>
#include <utility>

#include "expand/early_exit.h"
#include "expand/gen_block.h"
#include "expand/impl_trait_eraser.h"
#include "expand/syntax_access.h"
#include "expand/track_caller.h"
#include "syntax/explicit_groups.h"
#include "tokens/quote.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// The signature as written, without a where clause that holds no predicate. The signature
// stands at the top of the answer, a place of the expansion's own making.
void emit_signature(const Node& sig, TokenStream& out) {
  for (const auto& e : sig.children) {
    if (!e.node) {
      out.push(e.token);
    } else if (e.node->kind != NodeKind::WhereClause || where_has_predicates(*e.node)) {
      syn::print_explicit(*e.node, out);
    }
  }
}

void report_warnings(const attr::InstrumentArgs& args, Diagnostics* diagnostics) {
  if (!diagnostics) return;
  for (const Error& w : args.parse_warnings) {
    for (const Message& m : w.messages) {
      report(diagnostics, Diagnostic::Severity::Warning, "found unrecognized input, " + m.text,
             m.start);
    }
  }
}

// The declared return type, or null.
const Node* declared_return_type(const Node& signature) {
  const Node* ret = sig_return_type(signature);
  return ret ? return_type_type(*ret) : nullptr;
}

// Whether the function is declared to return the never type, bare: `-> !`.
bool returns_never(const Node& signature) {
  const Node* declared = declared_return_type(signature);
  return declared && declared->kind == NodeKind::TypeNever;
}

// The type of the fake return: the declared one with `impl Trait` erased, else `()`.
TokenStream fake_return_type(const Node& signature) {
  const Node* declared = declared_return_type(signature);
  return declared ? syn::to_tokens_explicit(erase_impl_trait(*declared)) : quote("()");
}

// How a synchronous body with events runs, and the warning block when `#[track_caller]` cannot
// be kept (an empty stream otherwise).
struct Evaluation {
  SyncEvaluation evaluation;
  TokenStream warning;
};

Evaluation choose_evaluation(const MaybeItemFnView& item, const attr::InstrumentArgs& args,
                             Diagnostics* diagnostics) {
  Evaluation out;
  const Node& sig = item.signature;
  if (!args.ret_args && !args.err_args) return out;
  if (sig_has_qualifier(sig, "async")) return out;
  const Token* track_caller = track_caller_attr(item.outer_attributes);
  if (!track_caller) return out;
  if (!body_may_exit_early(item.body_tokens)) {
    out.evaluation.in_place_type = fake_return_type(sig);
    return out;
  }
  report(diagnostics, Diagnostic::Severity::Warning, kTrackCallerWarning, track_caller->span);
  out.warning = track_caller_warning(track_caller->span);
  return out;
}

}  // namespace

TokenStream fake_return_guard(const Node& signature) {
  if (returns_never(signature)) return {};
  Span span;
  const Node* declared = declared_return_type(signature);
  if (declared) {
    span = node_span(*declared);
  } else {
    const Token* ident = sig_ident(signature);
    span = ident ? ident->span : Span::call_site();
  }
  return quote(span,
               "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
               "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
               "clippy::needless_return, clippy::unreachable)] "
               "if false { let __logweave_attr_fake_return: #type = loop {}; "
               "return __logweave_attr_fake_return; }",
               {{"type", fake_return_type(signature)}});
}

TokenStream gen_function(const MaybeItemFnView& item, attr::InstrumentArgs args,
                         std::string_view instrumented_function_name, const syn::Node* self_type,
                         Diagnostics* diagnostics) {
  const Node& sig = item.signature;
  TokenStream warnings = args.warnings();
  report_warnings(args, diagnostics);
  // A function that never returns (`-> !`) has no value or error to report: no events, and so
  // no closure (nor a guard, see fake_return_guard). Its body stays the function's own tail,
  // and the compiler checks that it diverges, at the body's own tokens.
  if (returns_never(sig)) {
    args.ret_args.reset();
    args.err_args.reset();
  }
  Evaluation evaluation = choose_evaluation(item, args, diagnostics);
  if (const Node* declared = declared_return_type(sig)) {
    evaluation.evaluation.result_span = Span::located_at(node_span(*declared));
  }
  TokenStream body;
  {
    // `{ #guard { #body } }`, built directly: the guard moves in. It goes once the block is
    // made: the body may be large, and each copy of it is as large.
    TokenStream wrapped;
    wrapped.open(Delimiter::Brace, Span::call_site());
    wrapped.append(fake_return_guard(sig));
    wrapped.append_group(Delimiter::Brace, Span::call_site(), Span::call_site(), item.body_tokens);
    wrapped.close(Span::call_site());
    body = gen_block(wrapped, sig_params(sig), sig_has_qualifier(sig, "async"), std::move(args),
                     instrumented_function_name, self_type, diagnostics,
                     evaluation.evaluation);
  }
  TokenStream out;
  for (const Node& attr : item.outer_attributes) syn::print(attr, out);
  syn::print(item.visibility, out);
  emit_signature(sig, out);
  out.open(Delimiter::Brace, item.body_braces.open);
  for (const Node& attr : item.inner_attributes) syn::print(attr, out);
  out.append(std::move(warnings));
  out.append(std::move(evaluation.warning));
  out.append(std::move(body));
  out.close(item.body_braces.close);
  return out;
}

}  // namespace lw::expand
