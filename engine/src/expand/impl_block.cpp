#include "expand/impl_block.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "expand/async_trait_rewrite.h"
#include "expand/async_trait_shape.h"
#include "expand/context.h"
#include "expand/emitter.h"
#include "expand/gen_function.h"
#include "expand/params.h"
#include "expand/span_construction.h"
#include "syntax/explicit_groups.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/rewrite.h"
#include "tokens/quote.h"

namespace lw::expand {

namespace {

// Whether the attributes that a `cfg_attr(predicate, attr, ...)` applies (the tokens between
// its parentheses) include one whose path ends in `instrument`, also inside a nested
// `cfg_attr`. Each attribute after the predicate is a path, then a group or `= value`.
bool cfg_attr_applies_instrument(const Token* begin, const Token* end) {
  std::vector<std::pair<const Token*, const Token*>> lists{{begin, end}};
  while (!lists.empty()) {
    auto [t, stop] = lists.back();
    lists.pop_back();
    bool predicate = true;  // the first entry of the list
    while (t < stop) {
      const Token* last_ident = nullptr;
      size_t idents = 0;
      // The path, to the entry's group, `=` or end.
      while (t < stop && (t->is_ident() || t->is_punct(':'))) {
        if (t->is_ident()) {
          last_ident = t;
          ++idents;
        }
        ++t;
      }
      if (!predicate && last_ident) {
        if (last_ident->is_ident_text("instrument")) return true;
        if (idents == 1 && last_ident->is_ident_text("cfg_attr") && t < stop &&
            t->is_open(Delimiter::Parenthesis)) {
          lists.emplace_back(t + 1, t + t->match);
        }
      }
      // The rest of the entry, to the next comma.
      while (t < stop && !t->is_punct(',')) t = t->is_open() ? t + t->match + 1 : t + 1;
      if (t < stop) ++t;
      predicate = false;
    }
  }
  return false;
}

// Whether a method's attribute instruments it: its path ends in `instrument` (the attribute
// itself, by any path), or it is a `cfg_attr` that applies such an attribute, whatever its
// predicate.
bool is_instrument_attr(syn::Attribute attr) {
  syn::Path path = attr.path();
  if (!path) return false;
  syn::ViewList<syn::PathSegment> segments = path.segments();
  const Token* last = segments.empty() ? nullptr : segments.back().ident();
  if (!last) return false;
  if (last->ident_text() == "instrument") return true;
  if (segments.size() != 1 || last->ident_text() != "cfg_attr") return false;
  syn::Meta meta = attr.meta();
  syn::TokenTrees args = meta ? meta.args() : syn::TokenTrees();
  if (!args) return false;
  TokenStream group = args.tokens();
  const auto& t = group.tokens();
  if (t.empty() || !t.front().is_open()) return false;
  return cfg_attr_applies_instrument(t.data() + 1, t.data() + t.front().match);
}

// The type an impl block implements for (a path type), or null.
syn::TypePath impl_self_type(syn::ItemImpl head) { return head.self_ty().try_as<syn::TypePath>(); }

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
std::optional<InstrumentedMethod> method_of(const ImplBlock::Item& item, size_t at,
                                            syn::TypePath self_type) {
  syn::Signature sig;
  std::vector<syn::Attribute> attrs;
  syn::ItemFn parsed_fn;
  if (item.parsed) {
    parsed_fn = item.parsed.root().try_as<syn::ItemFn>();
    if (!parsed_fn || !parsed_fn.block()) return std::nullopt;
    sig = parsed_fn.sig();
    for (syn::Attribute a : parsed_fn.attrs()) attrs.push_back(a);
  } else {
    sig = item.method->signature;
    attrs = item.method->outer_attributes;
  }
  if (!sig || sig.has_qualifier("const")) return std::nullopt;
  for (syn::Attribute a : attrs) {
    if (is_instrument_attr(a)) return std::nullopt;
  }
  InstrumentedMethod m;
  m.item = at;
  const Token* ident = sig.ident();
  m.name = ident ? ident->ident_text() : std::string();
  ParamList params = sig.params();
  bool has_self_type = false;
  if (parsed_fn) m.async = AsyncInfo::from_fn(parsed_fn);
  if (m.async) {
    if (const auto* inner = m.async->shape.inner_function()) {
      // The inner `async fn` records its own parameters; `Self` cannot be named inside it.
      if (!m.async->self_type && self_type) m.async->self_type = self_type;
      params = inner->item_fn.sig().params();
      has_self_type = !m.async->self_type.is_null();
    }
  }
  for (const RecordedParam& r : recorded_params(params, has_self_type)) {
    m.params.insert(r.exposed_name.ident_text());
  }
  return m;
}

// The instrumented method, in the block's context (`in_impl_block`: the block gives the skip
// error and the warnings). `default` (which the function model does not hold) goes back after
// the outer attributes and the visibility, where the expansion writes them first.
TokenStream gen_method(const ImplBlock::Item& item, const InstrumentedMethod& m,
                       const Context& block) {
  Context ctx = block;
  ctx.name = m.name;
  if (item.method) return gen_function(item.method->as_ref(), ctx);
  auto fn = item.parsed.root().cast<syn::ItemFn>();
  const Token* default_kw = fn.defaultness();
  std::optional<Token> kept_default;
  size_t prefix = 0;
  if (default_kw) {
    kept_default = *default_kw;
    for (syn::Attribute a : fn.attrs()) {
      if (!a.is_inner()) prefix += a.token_count();
    }
    prefix += fn.vis().token_count();
  }
  TokenStream out;
  if (m.async) {
    out = gen_async(*m.async, ctx);
  } else {
    MaybeItemFn f = MaybeItemFn::from_item_fn(fn);
    out = gen_function(f.as_ref(), ctx);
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
  for (syn::Attribute a : f.outer_attributes) a.print(out);
  f.visibility.print(out);
  f.signature.print(out);
  for (syn::Attribute a : f.inner_attributes) a.print(out);
  out.append(f.body_group.begin(), f.body_group.end());
}

// Writes the impl block's head: its own attributes as written, the rest with the invisible
// groups a place of the expansion's own making needs (the head stands at the top of the
// answer).
class HeadWriter : public syn::Rewriter {
 public:
  explicit HeadWriter(syn::SyntaxView head) : attrs_(head.attrs()) {}
  bool replace(syn::SyntaxView node, TokenStream& out) override {
    for (syn::Attribute a : attrs_) {
      if (node == a) {
        a.print(out);
        return true;
      }
    }
    return false;
  }

 private:
  syn::ViewList<syn::Attribute> attrs_;
};

}  // namespace

bool ImplBlock::starts(const TokenStream& item) { return syn::starts_impl_block(item); }

Expected<ImplBlock> ImplBlock::read(const TokenStream& item) {
  syn::ParseState state;
  syn::Parser p(item, state);
  ImplBlock block;
  LW_TRY(block.head, syn::as_tree(p, syn::parse_impl_head(p)));
  if (!p.peek_group(Delimiter::Brace)) return p.error("expected curly braces");
  const Token* open = p.peek();
  const Token& close = open[open->match];
  block.body_braces = DelimSpan{open->span, close.span};
  // Nothing may follow the braces.
  p.reset(TokenCursor(&close + 1, item.tokens().data() + item.size()));
  LW_TRY_STATUS(p.finish());

  TokenCursor content(open + 1, &close);
  {
    syn::ParseState inner_state;
    syn::Parser inner(content, close, inner_state);
    LW_TRY(block.inner_attribute_list, syn::as_tree(inner, syn::parse_inner_attr_list(inner)));
    for (syn::Attribute a : block.inner_attribute_list.root().attrs()) {
      block.inner_attributes.push_back(a);
    }
    content = inner.position().cursor;
  }
  // Item by item, each with a parse state of its own: an item counts as parsed only if no
  // group inside it left tokens unread.
  while (!content.eof()) {
    ImplBlock::Item it;
    syn::ParseState whole_state;
    syn::Parser whole(content, close, whole_state);
    Expected<syn::Tree> parsed = syn::as_tree(whole, syn::parse_item(whole, syn::ItemContext::Impl));
    if (parsed.ok() && !whole_state.leftover) {
      content = whole.position().cursor;
      it.parsed = std::move(parsed).value();
      block.items.push_back(std::move(it));
      continue;
    }
    Error error = parsed.ok() ? *whole_state.leftover : std::move(parsed).error();
    syn::ParseState method_state;
    syn::Parser method(content, close, method_state);
    Expected<MaybeItemFn> f = MaybeItemFn::parse(method);
    if (!f.ok() || method_state.leftover) return error;
    content = method.position().cursor;
    it.method = std::move(f).value();
    block.items.push_back(std::move(it));
  }
  return block;
}

TokenStream gen_impl_block(ImplBlock block, const attr::InstrumentArgs& args,
                           Diagnostics* diagnostics) {
  syn::TypePath self_type = impl_self_type(block.head.root().cast<syn::ItemImpl>());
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

  Context methods_ctx(args, std::string_view(), diagnostics);
  methods_ctx.in_impl_block = true;
  TokenStream out;
  HeadWriter head_writer(block.head.root());
  syn::rewrite_explicit(block.head.root(), head_writer, out);
  out.open(Delimiter::Brace, block.body_braces.open);
  for (syn::Attribute a : block.inner_attributes) a.print(out);
  for (size_t i = 0; i < block.items.size(); ++i) {
    const ImplBlock::Item& item = block.items[i];
    if (methods[i]) {
      out.append(gen_method(item, *methods[i], methods_ctx));
    } else if (item.parsed) {
      item.parsed.root().print_explicit(out);  // in braces made anew
    } else {
      print_as_written(*item.method, out);
    }
  }
  out.close(block.body_braces.close);

  // Braces: in item position `compile_error!(...)` without a `;` is a second error.
  if (unmatched) out.append(methods_ctx.emit.error(kSkipErrorMessage, unmatched->span));
  if (!args.parse_warnings.empty()) {
    quote_into(out, Span::call_site(), "const _: () = #warnings;",
               {{"warnings", methods_ctx.emit.warnings(args)}});
  }
  return out;
}

}  // namespace lw::expand
