#include "expand/maybe_item_fn.h"

#include <utility>

#include "syntax/fragments.h"
#include "syntax/grammar.h"

namespace lw::expand {

namespace {

// The attributes among `attrs` to the outer or the inner list, by style.
void split_attributes(const syn::ViewList<syn::Attribute>& attrs, MaybeItemFn& f) {
  for (syn::Attribute a : attrs) {
    (a.is_inner() ? f.inner_attributes : f.outer_attributes).push_back(a);
  }
}

}  // namespace

Expected<syn::Tree> parse_item_fn(const TokenStream& item) {
  return syn::parse_all(item, syn::parse_fn_item);
}

Expected<MaybeItemFn> MaybeItemFn::parse(syn::Parser& p) {
  MaybeItemFn f;
  LW_TRY(f.tree, syn::as_tree(p, syn::parse_fn_item_unparsed_body(p)));
  auto fn = f.tree.root().cast<syn::ItemFn>();
  split_attributes(fn.attrs(), f);
  f.visibility = fn.vis();
  f.signature = fn.sig();
  // The body: a brace group whose content is taken token for token, unparsed; a macro's
  // `$b:block` brings it in invisible groups, which are left out.
  syn::TokenTrees body = fn.unparsed_body();
  const Token* toks = body.first_token();
  size_t first = 0;
  size_t last = body.token_count();
  while (last - first > 2 && toks[first].is_open(Delimiter::None)) {
    ++first;
    --last;
  }
  f.body_braces = DelimSpan{toks[first].span, toks[last - 1].span};
  f.body_tokens = TokenSlice(toks + first + 1, toks + last - 1);
  f.body_group = TokenSlice(toks + first, toks + last);
  return f;
}

Expected<MaybeItemFn> MaybeItemFn::parse_tokens(const TokenStream& item) {
  syn::ParseState state;
  syn::Parser p(item, state);
  Expected<MaybeItemFn> f = parse(p);
  if (!f.ok()) return f;
  Status st = p.finish();
  if (!st.ok()) return std::move(st).error();
  return f;
}

MaybeItemFn MaybeItemFn::from_item_fn(syn::ItemFn item_fn) {
  MaybeItemFn f;
  split_attributes(item_fn.attrs(), f);
  syn::Block block = item_fn.block();
  size_t inner_before = f.inner_attributes.size();
  split_attributes(block.attrs(), f);
  // Without inner attributes the statements are the body's whole content, which the compiler
  // gets back as its own; after attributes that moved out they are in a place of their own.
  bool rebuilt = f.inner_attributes.size() != inner_before;
  f.visibility = item_fn.vis();
  f.signature = item_fn.sig();
  if (!block) return f;
  // The statements printed back one after another: everything in the block but its braces
  // (and the invisible groups of a macro's `$b:block` around them) and its (already moved
  // out) inner attributes.
  const Token* open = block.open_brace();
  const Token* close = block.close_brace();
  if (open) f.body_braces.open = open->span;
  if (close) f.body_braces.close = close->span;
  if (!rebuilt && open && close) {
    // Nothing but the statements stands between the braces: they are read where they are.
    f.body_tokens = TokenSlice(open + 1, close);
    return f;
  }
  for (syn::Stmt stmt : block.stmts()) {
    if (rebuilt) {
      stmt.print_explicit(f.rebuilt_body);
    } else {
      stmt.print(f.rebuilt_body);
    }
  }
  f.body_tokens = f.rebuilt_body;
  return f;
}

MaybeItemFn MaybeItemFn::from_item_fn(syn::Tree item_fn) {
  MaybeItemFn f = from_item_fn(item_fn.root().cast<syn::ItemFn>());
  f.tree = std::move(item_fn);
  return f;
}

MaybeItemFnView MaybeItemFn::as_ref() const {
  return MaybeItemFnView{outer_attributes, inner_attributes, visibility, signature,
                         body_braces,      body_tokens,      body_group};
}

bool starts_fn_item(const TokenStream& item) {
  syn::ParseState state;
  syn::Parser p(item, state);
  if (!syn::parse_outer_attrs(p).ok() || !syn::parse_visibility(p).ok()) return false;
  while (true) {
    if (p.peek_keyword("fn")) return true;
    if (p.peek_keyword("extern")) {
      p.bump();
      if (p.peek_lit_str()) p.bump();
      continue;
    }
    if (p.peek_keyword("default") || p.peek_keyword("const") || p.peek_keyword("async") ||
        p.peek_keyword("unsafe") || p.peek_keyword("safe")) {
      p.bump();
      continue;
    }
    return false;
  }
}

}  // namespace lw::expand
