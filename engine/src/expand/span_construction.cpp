#include "expand/span_construction.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "expand/emitter.h"
#include "expand/ident_types_renamer.h"
#include "expand/params.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "tokens/quote.h"

namespace lw::expand {

namespace {

constexpr std::string_view kSkipError = kSkipErrorMessage;

TokenStream span_name(const attr::InstrumentArgs& args, std::string_view fn_name) {
  if (args.name) return TokenStream(std::vector<Token>{args.name->token()});
  return TokenStream(std::vector<Token>{lit_str(fn_name, Span::call_site())});
}

// `for cause in E { __logweave_attr_span.follows_from(cause); }`, the generated tokens located
// at E: a cause that is no span (`follows_from = [1, 2]`) is reported at E.
TokenStream follows_from_statements(const attr::InstrumentArgs& args) {
  if (!args.follows_from) return {};
  TokenStream causes = args.follows_from->root().tokens_explicit();
  Span at = attr::located_at(causes);
  return quote(at, "for cause in #causes { __logweave_attr_span.follows_from(cause); }",
               {{"causes", causes}});
}

// The first name of `skip(...)` that no recorded parameter answers to, or null.
const Token* unmatched_skip(const attr::InstrumentArgs& args,
                            const std::vector<RecordedParam>& recorded) {
  if (args.skips.empty()) return nullptr;
  std::unordered_set<std::string> exposed;
  exposed.reserve(recorded.size());
  for (const RecordedParam& r : recorded) exposed.insert(r.exposed_name.ident_text());
  return args.skips.first_unmatched(
      [&exposed](const std::string& text) { return exposed.contains(text); });
}

// The names of the parameters that a custom field replaces: fields whose dotted name starts
// and ends with the same identifier.
std::unordered_set<std::string> replaced_names(const attr::InstrumentArgs& args) {
  std::unordered_set<std::string> names;
  if (!args.fields) return names;
  for (const auto& item : args.fields->items) {
    const Token* first = item.field.name.first_ident();
    const Token* last = item.field.name.last_ident();
    if (!first || !last) continue;
    std::string text = first->ident_text();
    if (last->ident_text() == text) names.insert(std::move(text));
  }
  return names;
}

// A conditional parameter (`#[cfg(..)] a: u8`) is never selected: the field `a = a` would not
// compile where the parameter is compiled out.
bool is_selected(const RecordedParam& r, const attr::InstrumentArgs& args,
                 const std::unordered_set<std::string>& replaced) {
  if (args.skip_all || r.conditional) return false;
  std::string name = r.exposed_name.ident_text();
  return !args.skips.contains(name) && !replaced.contains(name);
}

// The custom fields with their values rewritten so that they read the variables holding the
// parameters, and `Self` the given self type: each value's tokens renamed, parsed again. (A
// value that would not parse again, which the renaming cannot cause, stays as written.)
attr::Fields rewritten_custom_fields(const attr::Fields& written,
                                     const std::vector<RecordedParam>& recorded,
                                     syn::TypePath self_type) {
  std::vector<std::pair<std::string, syn::TypePath>> types;
  if (self_type) types.emplace_back("Self", self_type);
  std::vector<std::pair<Token, Token>> idents;
  idents.reserve(recorded.size());
  for (const RecordedParam& r : recorded) idents.emplace_back(r.exposed_name, r.binding_name);
  IdentAndTypesRenamer renamer(std::move(types), std::move(idents));
  attr::Fields fields = written;
  for (auto& item : fields.items) {
    if (!item.field.value) continue;
    TokenStream renamed = renamer.apply(item.field.value->root());
    Expected<syn::Tree> value = syn::parse_all(std::move(renamed), syn::parse_expr);
    if (value.ok()) item.field.value = std::move(value).value();
  }
  return fields;
}

// `parent: ::logweave::span::AsId::as_id(&E),`: the parent's id, taken by the expansion itself
// in tokens located at E, so that an expression that names no span is reported at E (see
// attr::borrow_of).
TokenStream parent_tokens(syn::SyntaxView parent) {
  TokenStream borrow = attr::borrow_of(parent);
  return quote("parent: #id,",
               {{"id", quote(attr::located_at(borrow), "::logweave::span::AsId::as_id(#borrow)",
                             {{"borrow", borrow}})}});
}

TokenStream span_expression(const ParamList& params, const Context& ctx, const TokenStream& name,
                            const TokenStream& level) {
  const attr::InstrumentArgs& args = ctx.args;
  std::vector<RecordedParam> recorded = recorded_params(params, !ctx.self_type.is_null());
  // In an impl block's method, a skipped name that this method lacks is the block's to report.
  const Token* bad = ctx.in_impl_block ? nullptr : unmatched_skip(args, recorded);
  if (bad) return ctx.emit.error(kSkipError, bad->span, Delimiter::Parenthesis);
  TokenStream target = args.target_tokens();
  std::vector<TokenStream> fields;
  std::unordered_set<std::string> replaced = replaced_names(args);
  for (const RecordedParam& r : recorded) {
    if (is_selected(r, args, replaced)) fields.push_back(field_tokens(r));
  }
  TokenStream custom;
  if (args.fields) custom = rewritten_custom_fields(*args.fields, recorded, ctx.self_type).tokens();
  TokenStream parent;
  if (args.parent) parent = parent_tokens(args.parent->root());
  return quote("::logweave::span!(target: #target, #parent #level, #name, #(#fields,)* #custom)",
               {{"target", target},
                {"parent", parent},
                {"level", level},
                {"name", name},
                {"fields", rep(fields)},
                {"custom", custom}});
}

}  // namespace

SpanPieces build_span_pieces(const ParamList& params, const Context& ctx) {
  const attr::InstrumentArgs& args = ctx.args;
  TokenStream name = span_name(args, ctx.name);
  attr::Level level = args.level_or_default();
  TokenStream level_tokens = level.tokens();
  TokenStream follows = follows_from_statements(args);
  TokenStream expr = span_expression(params, ctx, name, level_tokens);
  TokenStream target = args.target_tokens();
  return SpanPieces{std::move(level), std::move(level_tokens), std::move(follows),
                    std::move(expr), std::move(target)};
}

TokenStream span_statements(const SpanPieces& pieces) {
  return quote(
      "let __logweave_attr_span; let __logweave_attr_guard; "
      "if ::logweave::level_enabled!(#level) "
      "|| ::logweave::if_log_enabled!(#level, { true } else { false }) { "
      "__logweave_attr_span = #span; #follows "
      "__logweave_attr_guard = __logweave_attr_span.enter(); }",
      {{"level", pieces.level_tokens},
       {"span", pieces.span_expr},
       {"follows", pieces.follows_from}});
}

Span body_span(TokenSlice block) {
  if (block.empty()) return Span::call_site();
  return Span::join(block[0].span, block[block.size() - 1].span);
}

}  // namespace lw::expand
