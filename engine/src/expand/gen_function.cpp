#include "expand/gen_function.h"

#include <string>
#include <utility>

#include "expand/gen_block.h"
#include "expand/impl_trait_eraser.h"
#include "expand/syntax_access.h"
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

}  // namespace

TokenStream fake_return_guard(const Node& signature) {
  TokenStream type;
  Span span;
  const Node* ret = sig_return_type(signature);
  const Node* declared = ret ? return_type_type(*ret) : nullptr;
  if (declared) {
    type = syn::to_tokens_explicit(erase_impl_trait(*declared));
    span = node_span(*declared);
  } else {
    type = quote("()");
    const Token* ident = sig_ident(signature);
    span = ident ? ident->span : Span::call_site();
  }
  return quote(span,
               "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
               "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
               "clippy::needless_return, clippy::unreachable)] "
               "if false { let __logweave_attr_fake_return: #type = loop {}; "
               "return __logweave_attr_fake_return; }",
               {{"type", type}});
}

TokenStream gen_function(const MaybeItemFnView& item, attr::InstrumentArgs args,
                         std::string_view instrumented_function_name, const syn::Node* self_type,
                         Diagnostics* diagnostics) {
  const Node& sig = item.signature;
  TokenStream warnings = args.warnings();
  report_warnings(args, diagnostics);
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
                     instrumented_function_name, self_type, diagnostics);
  }
  TokenStream out;
  for (const Node& attr : item.outer_attributes) syn::print(attr, out);
  syn::print(item.visibility, out);
  emit_signature(sig, out);
  out.open(Delimiter::Brace, item.body_braces.open);
  for (const Node& attr : item.inner_attributes) syn::print(attr, out);
  out.append(std::move(warnings));
  out.append(std::move(body));
  out.close(item.body_braces.close);
  return out;
}

}  // namespace lw::expand
