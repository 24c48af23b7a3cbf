#include "expand/gen_function.h"

#include <algorithm>
#include <string>
#include <utility>

#include "expand/early_exit.h"
#include "expand/emitter.h"
#include "expand/gen_block.h"
#include "expand/impl_trait_eraser.h"
#include "expand/track_caller.h"
#include "syntax/explicit_groups.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/rewrite.h"
#include "tokens/quote.h"

namespace lw::expand {

namespace {

// Leaves out the signature's where clause when it holds no predicate.
class EmptyWhereClauseDropper : public syn::Rewriter {
 public:
  explicit EmptyWhereClauseDropper(syn::Signature sig) : where_(sig.where_clause()) {}
  bool replace(syn::SyntaxView node, TokenStream& out) override {
    (void)out;
    return where_ && node == where_ && !where_.has_predicates();
  }

 private:
  syn::WhereClause where_;
};

// The signature as written, without a where clause that holds no predicate. The signature
// stands at the top of the answer, a place of the expansion's own making.
void emit_signature(syn::Signature sig, TokenStream& out) {
  EmptyWhereClauseDropper dropper(sig);
  syn::rewrite_explicit(sig, dropper, out);
}

// The declared return type, or null.
syn::Type declared_return_type(syn::Signature signature) { return signature.ret().ty(); }

// Whether the function is declared to return the never type, bare: `-> !`.
bool returns_never(syn::Signature signature) {
  return declared_return_type(signature).is(syn::NodeKind::TypeNever);
}

// The type of the fake return: the declared one with `impl Trait` erased, else `()`. The
// erased tokens are parsed again, so that their invisible groups are made explicit as the
// erased type's own would be.
TokenStream fake_return_type(syn::Signature signature) {
  syn::Type declared = declared_return_type(signature);
  if (!declared) return quote("()");
  bool changed = false;
  TokenStream erased = erase_impl_trait(declared, &changed);
  if (!changed) return declared.tokens_explicit();
  Expected<syn::Tree> reparsed = syn::parse_all(erased, syn::parse_type);
  return reparsed.ok() ? reparsed->root().tokens_explicit() : erased;
}

// How a synchronous body with events runs, and the warning block when `#[track_caller]` cannot
// be kept (an empty stream otherwise).
struct Evaluation {
  SyncEvaluation evaluation;
  TokenStream warning;
};

Evaluation choose_evaluation(const MaybeItemFnView& item, const Context& ctx) {
  Evaluation out;
  syn::Signature sig = item.signature;
  if (!ctx.ret() && !ctx.err()) return out;
  if (sig.has_qualifier("async")) return out;
  const Token* track_caller = track_caller_attr(item.outer_attributes);
  if (!track_caller) return out;
  if (!body_may_exit_early(item.body_tokens)) {
    out.evaluation.in_place_type = fake_return_type(sig);
    return out;
  }
  out.warning = ctx.emit.track_caller_warning(track_caller->span);
  return out;
}

}  // namespace

TokenStream fake_return_guard(syn::Signature signature) {
  if (returns_never(signature)) return {};
  Span span;
  syn::Type declared = declared_return_type(signature);
  if (declared) {
    span = declared.span();
  } else {
    const Token* ident = signature.ident();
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

FunctionPlan plan_function(const MaybeItemFnView& item, const Context& outer) {
  syn::Signature sig = item.signature;
  // The warnings block; an impl block's method gets an empty one (the block reports them).
  TokenStream warnings;
  if (outer.in_impl_block) {
    warnings.open(Delimiter::Brace, Span::call_site());
    warnings.close(Span::call_site());
  } else {
    warnings = outer.emit.warnings(outer.args);
  }
  // A function that never returns (`-> !`) has no value or error to report: no events, and so
  // no closure (nor a guard, see fake_return_guard). Its body stays the function's own tail,
  // and the compiler checks that it diverges, at the body's own tokens.
  Context ctx = outer;
  ctx.never_returns = returns_never(sig);
  Evaluation evaluation = choose_evaluation(item, ctx);
  if (syn::Type declared = declared_return_type(sig)) {
    evaluation.evaluation.result_span = Span::located_at(declared.span());
  }
  TokenStream head;
  for (syn::Attribute attr : item.outer_attributes) attr.print(head);
  item.visibility.print(head);
  emit_signature(sig, head);
  head.open(Delimiter::Brace, item.body_braces.open);
  for (syn::Attribute attr : item.inner_attributes) attr.print(head);
  head.append(std::move(warnings));
  head.append(std::move(evaluation.warning));
  // A body that did not parse stays in its own braces.
  const bool braced = item.body_group.empty();
  return FunctionPlan{std::move(head), fake_return_guard(sig),
                      braced ? TokenSlice(item.body_tokens) : TokenSlice(item.body_group), braced,
                      BlockPlan::of(sig.params(), sig.has_qualifier("async"), ctx,
                                    evaluation.evaluation),
                      item.body_braces.close};
}

TokenStream FunctionPlan::write_with(QArg body_tokens) && {
  // `{ #guard { #body } }`, written by gen_block straight into the answer from where the guard
  // and the body stand: the body may be large, and a stream of the block would be as large.
  QArg inner = body_braced ? QArg::group(Delimiter::Brace, Span::call_site(), Span::call_site(),
                                         {std::move(body_tokens)})
                           : std::move(body_tokens);
  TokenStream out = std::move(head);
  block.write(BlockArg::braces(Span::call_site(), Span::call_site(), {guard, inner}), out);
  out.close(close);
  return out;
}

TokenStream FunctionPlan::write() && {
  TokenSlice tokens = body;
  return std::move(*this).write_with(QArg(tokens));
}

TokenStream FunctionPlan::write_over(TokenStream&& item) && {
  const Token* first = item.tokens().data();
  if (body.empty() || body.begin() < first || body.end() > first + item.size()) {
    return std::move(*this).write();
  }
  const size_t from = static_cast<size_t>(body.begin() - first);
  const size_t n = body.size();
  QHole hole;
  TokenStream around = std::move(*this).write_with(QArg::hole(body, &hole));
  if (!hole.written) return around;  // no shape leaves the body out; kept sound all the same
  hole.widen(around, n);
  // The body goes where the hole is, moved within the item's vector (whose room past its
  // tokens the wire decode leaves for the answer's other tokens); the rest is copied around it.
  std::vector<Token>& v = item.tokens_mut();
  const size_t to = hole.at;
  const size_t total = around.size() + n;
  if (total > v.size()) v.resize(total);
  if (to < from) {
    std::copy(v.begin() + from, v.begin() + from + n, v.begin() + to);
  } else if (to > from) {
    std::copy_backward(v.begin() + from, v.begin() + from + n, v.begin() + to + n);
  }
  const std::vector<Token>& a = around.tokens();
  std::copy(a.begin(), a.begin() + to, v.begin());
  std::copy(a.begin() + to, a.end(), v.begin() + to + n);
  v.resize(total);
  return std::move(item);
}

TokenStream gen_function(const MaybeItemFnView& item, const Context& ctx) {
  return plan_function(item, ctx).write();
}

}  // namespace lw::expand
