// The argument grammar: a flat list of arguments, each recognised by its first token.
#include "attr/crate_path.h"
#include "attr/instrument_args.h"
#include "attr/invisible_groups.h"
#include "attr/simple_args.h"
#include "attr/sink.h"
#include "attr/suggest.h"

namespace lw::attr {

namespace {

// The warning for the unrecognised token tree at the cursor: the lookahead's message, with
// both spans at the token (for a group, at its opening delimiter). An identifier close to an
// option's name adds "; did you mean `name`?".
Error unrecognized(const syn::Parser& p, const syn::Lookahead& la) {
  Error e = la.error();
  std::optional<std::string_view> meant;
  if (const Token* t = p.peek(); t && t->is_ident()) meant = suggest_option(t->text);
  for (Message& m : e.messages) {
    m.end = m.start;
    if (meant) {
      m.text += "; did you mean `";
      m.text += *meant;
      m.text += "`?";
    }
  }
  return e;
}

// Whether the identifier at the cursor ends the value of an unrecognised `word = value`: an
// option's name, or a word close to one (which the argument loop reads, warns about or, near
// `skip`, rejects).
bool ends_unrecognized_value(const syn::Parser& p) {
  if (p.peek_punct(",")) return true;
  const Token* t = p.peek();
  return t && t->is_ident() && suggest_option(t->text).has_value();
}

// An unrecognised identifier followed by `=`: the `=` and the value's token trees (to the
// next `,` or option name) are warned about one by one, each with the identifier's warning
// moved to it, so that no value is read as an option (`levl = "debug"` names no span).
void skip_unrecognized_value(syn::Parser& p, const Error& ident_warning, InstrumentArgs& args) {
  if (!p.peek_punct("=")) return;
  std::string text = ident_warning.first_text();
  if (size_t meant = text.find("; did you mean `"); meant != std::string::npos) {
    text.resize(meant);
  }
  do {
    Span at = take_tree(p).span;
    args.parse_warnings.push_back(Error(text, at));
  } while (!p.eof() && !ends_unrecognized_value(p));
}

Status read_args(syn::Parser& p, InstrumentArgs& args);

// Arguments passed through a macro in an invisible group (`#[instrument($m)]` for a `$m:meta`
// such as `skip(a)`): read as if written in its place.
Status read_grouped_args(syn::Parser& p, InstrumentArgs& args) {
  return p.group(Delimiter::None, [&](syn::Parser& sub) { return read_args(sub, args); });
}

Status read_args(syn::Parser& p, InstrumentArgs& args) {
  while (!p.eof()) {
    if (p.peek_group(Delimiter::None)) {
      LW_TRY_STATUS(read_grouped_args(p, args));
      continue;
    }
    // The alternatives in the order tried; each test that fails is recorded, so that an
    // unrecognised token gets the full list.
    syn::Lookahead la = p.lookahead();
    if (la.keyword("name")) {
      if (args.name) return p.error("expected only a single `name` argument");
      LW_TRY(args.name, parse_str_arg(p, "name"));
    } else if (la.lit_str()) {
      if (args.name) return p.error("expected only a single `name` argument");
      LW_TRY(LitStrOrIdent v, LitStrOrIdent::parse(p));
      args.name = std::move(v);
    } else if (la.keyword("target")) {
      if (args.target) return p.error("expected only a single `target` argument");
      LW_TRY(args.target, parse_str_arg(p, "target"));
    } else if (la.keyword("parent")) {
      if (args.parent) return p.error("expected only a single `parent` argument");
      LW_TRY(args.parent, parse_expr_arg(p, "parent"));
    } else if (la.keyword("follows_from")) {
      if (args.follows_from) return p.error("expected only a single `follows_from` argument");
      LW_TRY(args.follows_from, parse_expr_arg(p, "follows_from"));
    } else if (la.keyword("level")) {
      if (args.level) return p.error("expected only a single `level` argument");
      LW_TRY(Level lv, Level::parse(p));
      args.level = std::move(lv);
    } else if (la.keyword("skip")) {
      LW_TRY(args.skips, Skips::parse_option(p, args.skips, args.skip_all));
    } else if (la.keyword("skip_all")) {
      LW_TRY_STATUS(Skips::check_skip_all(p, args.skips, args.skip_all));
      LW_TRY_STATUS(p.expect_keyword("skip_all"));
      args.skip_all = true;
    } else if (la.keyword("fields")) {
      if (args.fields) return p.error("expected only a single `fields` argument");
      LW_TRY(Fields f, Fields::parse(p));
      args.fields = std::move(f);
    } else if (la.keyword("err")) {
      LW_TRY_STATUS(p.expect_keyword("err"));
      LW_TRY(EventArgs e, EventArgs::parse(p));
      args.err_args = std::move(e);
    } else if (la.keyword("ret")) {
      LW_TRY_STATUS(p.expect_keyword("ret"));
      LW_TRY(EventArgs e, EventArgs::parse(p));
      args.ret_args = std::move(e);
    } else if (la.punct(",")) {
      take_tree(p);
    } else if (p.peek_keyword("crate")) {
      // Tested outside the lookahead: the list of expected options in the warning of an
      // unrecognised token stays as it is.
      if (args.crate_path) return p.error("expected only a single `crate` argument");
      LW_TRY(args.crate_path, parse_crate_arg(p));
    } else {
      const Token* t = p.peek();
      const bool word = t->is_ident();
      if (std::optional<std::string_view> meant = word ? suggest_skip(t->text) : std::nullopt) {
        return p.error("unknown option `" + t->ident_text() + "`; did you mean `" +
                       std::string(*meant) + "`?");
      }
      args.parse_warnings.push_back(unrecognized(p, la));
      take_tree(p);
      if (word) skip_unrecognized_value(p, args.parse_warnings.back(), args);
    }
  }
  return ok_status();
}

}  // namespace

Expected<InstrumentArgs> parse_instrument_args(syn::Parser& p) {
  InstrumentArgs args;
  LW_TRY_STATUS(read_args(p, args));
  return args;
}

Expected<InstrumentArgs> parse_instrument_args(const TokenStream& tokens) {
  TokenStream unwrapped;
  if (has_invisible_group(tokens)) unwrapped = unwrap_single_token_groups(tokens);
  const TokenStream& input = unwrapped.empty() ? tokens : unwrapped;
  syn::ParseState state;
  syn::Parser p(input, state);
  LW_TRY(InstrumentArgs args, parse_instrument_args(p));
  LW_TRY_STATUS(p.finish());
  return args;
}

}  // namespace lw::attr
