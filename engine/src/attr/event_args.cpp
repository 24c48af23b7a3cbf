/*
 * Reads the optional parenthesised list after an event option, such as `(Debug, level = "warn")`,
 * into one EventArgs. The list is read by at most two calls of the same helper, which share that
 * object, so a repeated level or format is caught whichever call sees it.
 */
#include "attr/event_args.h"

#include "attr/sink.h"

namespace lw::attr {

namespace {

Status parse_one(syn::Parser& p, EventArgs& args) {
  if (p.peek_group(Delimiter::None)) {
    // An argument passed through a macro (`ret($m)` for a `$m:meta` such as `level = "warn"`).
    return p.group(Delimiter::None, [&](syn::Parser& sub) { return parse_one(sub, args); });
  }
  if (p.peek_keyword("level")) {
    if (args.level) return p.error("expected only a single `level` argument");
    Expected<Level> lv = Level::parse(p);
    if (!lv.ok()) return std::move(lv).error();
    args.level.emplace(std::move(lv).value());
    return ok_status();
  }
  // Comes after the level branch, so `Debug, level = "warn"` passes but `Debug, Display` fails.
  if (args.mode != FormatMode::Default) {
    return p.error("expected only a single format argument");
  }
  if (p.peek_ident()) {
    std::string text = p.peek()->ident_text();
    if (text == "Debug") {
      args.mode = FormatMode::Debug;
    } else if (text == "Display") {
      args.mode = FormatMode::Display;
    } else {
      return p.error("unknown event formatting mode, expected either `Debug` or `Display`");
    }
    take_tree(p);
  }
  // A token that is no identifier is left unread: `(5)` then fails the caller's comma test, while
  // `()` yields the defaults.
  return ok_status();
}

}  // namespace

Expected<EventArgs> EventArgs::parse(syn::Parser& p) {
  EventArgs args;
  if (!p.peek_group(Delimiter::Parenthesis)) return args;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](syn::Parser& sub) -> Status {
    LW_TRY_STATUS(parse_one(sub, args));
    if (sub.eof()) return ok_status();
    if (!sub.peek_punct(",")) return sub.error("expected `,` or `)`");
    take_tree(sub);
    return parse_one(sub, args);
  }));
  return args;
}

}  // namespace lw::attr
