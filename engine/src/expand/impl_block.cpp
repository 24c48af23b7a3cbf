#include "expand/impl_block.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "expand/async_trait_rewrite.h"
#include "expand/async_trait_shape.h"
#include "expand/gen_function.h"
#include "expand/params.h"
#include "expand/span_construction.h"
#include "expand/syntax_access.h"
#include "syntax/explicit_groups.h"
#include "syntax/grammar.h"
#include "tokens/quote.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// Whether an attribute's path ends in `instrument`: the attribute itself, by any path.
bool is_instrument_attr(const Node& attr) {
  const Node* meta = attr.child(NodeKind::Meta);
  const Node* path = meta ? meta->child(NodeKind::Path) : nullptr;
  if (!path) return false;
  std::vector<const Node*> segments = path_segments(*path);
  const Token* last = segments.empty() ? nullptr : segment_ident(*segments.back());
  return last && last->ident_text() == "instrument";
}

// The type an impl block implements for (a path type), or null.
const Node* impl_self_type(const Node& head) {
  std::vector<const Node*> types;
  bool has_for = false;
  for (const auto& e : head.children) {
    if (e.node && syn::is_type_kind(e.node->kind)) types.push_back(e.node.get());
    if (!e.node && e.token.is_ident("for")) has_for = true;
  }
  const Node* self = nullptr;
  if (has_for && types.size() == 2) self = types[1];
  if (!has_for && types.size() == 1) self = types[0];
  return self && self->kind == NodeKind::TypePath ? self : nullptr;
}

// A method that the block instruments.
struct InstrumentedMethod {
  size_t item = 0;
  std::string name;
  std::optional<AsyncInfo> async;  // a parsed method of async-trait shape
  // What `skip(...)` may name in it: the bindings its span would record.
  std::unordered_set<std::string> params;
};

// The method at `item`, if the block instruments it: a method with a body, no `const fn`,
// without an attribute `instrument` of its own.
std::optional<InstrumentedMethod> method_of(ImplBlock::Item& item, size_t at,
                                            const Node* self_type) {
  const Node* sig = nullptr;
  std::vector<const Node*> attrs;
  if (item.parsed) {
    if (item.parsed->kind != NodeKind::ItemFn || !item.parsed->child(NodeKind::Block)) {
      return std::nullopt;
    }
    sig = item.parsed->child(NodeKind::Signature);
    attrs = attributes(*item.parsed);
  } else {
    sig = &item.method->signature;
    for (const Node& a : item.method->outer_attributes) attrs.push_back(&a);
  }
  if (!sig || sig_has_qualifier(*sig, "const")) return std::nullopt;
  for (const Node* a : attrs) {
    if (is_instrument_attr(*a)) return std::nullopt;
  }
  InstrumentedMethod m;
  m.item = at;
  const Token* ident = sig_ident(*sig);
  m.name = ident ? ident->ident_text() : std::string();
  ParamList params = sig_params(*sig);
  bool has_self_type = false;
  if (item.parsed) m.async = AsyncInfo::from_fn(*item.parsed);
  if (m.async) {
    if (const auto* inner = m.async->shape.inner_function()) {
      // The inner `async fn` records its own parameters; `Self` cannot be named inside it.
      if (!m.async->self_type && self_type) m.async->self_type = *self_type;
      params = sig_params(*inner->item_fn->child(NodeKind::Signature));
      has_self_type = m.async->self_type.has_value();
    }
  }
  for (const RecordedParam& r : recorded_params(params, has_self_type)) {
    m.params.insert(r.exposed_name.ident_text());
  }
  return m;
}

// The arguments for one method: its own share of `skip(...)`, no warnings (the block gives
// them once).
attr::InstrumentArgs method_args(const attr::InstrumentArgs& args, const InstrumentedMethod& m) {
  attr::InstrumentArgs out = args;
  out.parse_warnings.clear();
  out.skips = attr::Skips();
  for (const auto& [text, ident] : args.skips.idents()) {
    if (m.params.contains(text)) out.skips.insert(ident);
  }
  return out;
}

size_t token_count(const Node& n) { return syn::to_tokens(n).size(); }

// The instrumented method. `default` (which the function model does not hold) goes back after
// the outer attributes and the visibility, where the expansion writes them first.
TokenStream gen_method(ImplBlock::Item& item, InstrumentedMethod& m, attr::InstrumentArgs args,
                       Diagnostics* diagnostics) {
  if (item.method) {
    return gen_function(item.method->as_ref(), std::move(args), m.name, nullptr, diagnostics);
  }
  Node& fn = *item.parsed;
  const Token* default_kw = fn.token_ident("default");
  std::optional<Token> kept_default;
  size_t prefix = 0;
  if (default_kw) {
    kept_default = *default_kw;
    for (const auto& e : fn.children) {
      if (!e.node) continue;
      if ((e.node->kind == NodeKind::Attribute && !attr_is_inner(*e.node)) ||
          e.node->kind == NodeKind::Visibility) {
        prefix += token_count(*e.node);
      }
    }
  }
  TokenStream out;
  if (m.async) {
    out = gen_async(std::move(*m.async), std::move(args), m.name, diagnostics);
  } else {
    MaybeItemFn f = MaybeItemFn::from_item_fn(std::move(fn));
    out = gen_function(f.as_ref(), std::move(args), m.name, nullptr, diagnostics);
  }
  if (!kept_default) return out;
  const Token* t = out.tokens().data();
  TokenStream with;
  with.append(t, t + prefix);
  with.push(*kept_default);
  with.append(t + prefix, t + out.size());
  with.relink();
  return with;
}

// A method whose body did not parse, as written.
void print_as_written(const MaybeItemFn& f, TokenStream& out) {
  for (const Node& a : f.outer_attributes) syn::print(a, out);
  syn::print(f.visibility, out);
  syn::print(f.signature, out);
  for (const Node& a : f.inner_attributes) syn::print(a, out);
  out.append_group(Delimiter::Brace, f.body_braces.open, f.body_braces.close, f.body_tokens);
}

}  // namespace

bool ImplBlock::starts(const TokenStream& item) {
  syn::ParseState state;
  syn::Parser p(item, state);
  Node scratch(NodeKind::ItemImpl);
  if (!syn::parse_outer_attrs(p, scratch).ok() || !syn::parse_visibility(p).ok()) return false;
  return syn::peek_impl(p);
}

Expected<ImplBlock> ImplBlock::read(const TokenStream& item, bool* head_read) {
  if (head_read) *head_read = false;
  syn::ParseState state;
  syn::Parser p(item, state);
  ImplBlock block;
  LW_TRY(block.head, syn::parse_impl_head(p));
  if (!p.peek_group(Delimiter::Brace)) return p.error("expected curly braces");
  const Token* open = p.peek();
  const Token& close = open[open->match];
  block.body_braces = DelimSpan{open->span, close.span};
  // Nothing may follow the braces.
  p.reset(TokenCursor(&close + 1, item.tokens().data() + item.size()));
  LW_TRY_STATUS(p.finish());
  if (head_read) *head_read = true;

  TokenCursor content(open + 1, &close);
  {
    syn::ParseState inner_state;
    syn::Parser inner(content, close, inner_state);
    Node holder(NodeKind::ItemImpl);
    LW_TRY_STATUS(syn::parse_inner_attrs(inner, holder));
    for (auto& e : holder.children) block.inner_attributes.push_back(std::move(*e.node));
    content = inner.position();
  }
  // Item by item, each with a parse state of its own: an item counts as parsed only if no
  // group inside it left tokens unread.
  while (!content.eof()) {
    ImplBlock::Item it;
    syn::ParseState whole_state;
    syn::Parser whole(content, close, whole_state);
    Expected<syn::NodePtr> parsed = syn::parse_item(whole, syn::ItemContext::Impl);
    if (parsed.ok() && !whole_state.leftover) {
      content = whole.position();
      it.parsed = std::move(parsed).value();
      block.items.push_back(std::move(it));
      continue;
    }
    Error error = parsed.ok() ? *whole_state.leftover : std::move(parsed).error();
    syn::ParseState method_state;
    syn::Parser method(content, close, method_state);
    Expected<MaybeItemFn> f = MaybeItemFn::parse(method);
    if (!f.ok() || method_state.leftover) return error;
    content = method.position();
    it.method = std::move(f).value();
    block.items.push_back(std::move(it));
  }
  return block;
}

TokenStream gen_impl_block(ImplBlock block, const attr::InstrumentArgs& args,
                           Diagnostics* diagnostics) {
  const Node* self_type = impl_self_type(*block.head);
  std::vector<std::optional<InstrumentedMethod>> methods;
  std::unordered_set<std::string> recorded;  // what some method records
  methods.reserve(block.items.size());
  for (size_t i = 0; i < block.items.size(); ++i) {
    methods.push_back(method_of(block.items[i], i, self_type));
    if (const auto& m = methods.back()) recorded.insert(m->params.begin(), m->params.end());
  }
  // The first name of `skip(...)` that no method has (in the order in which a function's skip
  // error chooses it).
  const Token* unmatched = args.skips.first_unmatched(
      [&recorded](const std::string& text) { return recorded.contains(text); });

  TokenStream out;
  for (const auto& e : block.head->children) {
    if (!e.node) {
      out.push(e.token);
    } else if (e.node->kind == NodeKind::Attribute) {
      syn::print(*e.node, out);
    } else {
      syn::print_explicit(*e.node, out);  // at the top of the answer, a place of its own
    }
  }
  out.open(Delimiter::Brace, block.body_braces.open);
  for (const Node& a : block.inner_attributes) syn::print(a, out);
  for (size_t i = 0; i < block.items.size(); ++i) {
    ImplBlock::Item& item = block.items[i];
    if (methods[i]) {
      out.append(gen_method(item, *methods[i], method_args(args, *methods[i]), diagnostics));
    } else if (item.parsed) {
      syn::print_explicit(*item.parsed, out);  // in braces made anew
    } else {
      print_as_written(*item.method, out);
    }
  }
  out.close(block.body_braces.close);

  if (unmatched) {
    report(diagnostics, Diagnostic::Severity::Error, std::string(kSkipErrorMessage),
           unmatched->span);
    // Braces: in item position `compile_error!(...)` without a `;` is a second error.
    quote_into(out, unmatched->span, "compile_error! { #message }",
               {{"message", QArg::str(kSkipErrorMessage)}});
  }
  if (!args.parse_warnings.empty()) {
    for (const Error& w : args.parse_warnings) {
      for (const Message& m : w.messages) {
        report(diagnostics, Diagnostic::Severity::Warning, "found unrecognized input, " + m.text,
               m.start);
      }
    }
    quote_into(out, Span::call_site(), "const _: () = #warnings;", {{"warnings", args.warnings()}});
  }
  return out;
}

}  // namespace lw::expand
