// The emitter: each report recorded once and given as the tokens that make the compiler report
// it, at the same span; without a list, the same tokens.
#include "expand/emitter.h"

#include <gtest/gtest.h>

#include "expand/compile_error.h"
#include "expand/track_caller.h"
#include "expand_test_util.h"

namespace lw::expand {
namespace {

using Severity = Diagnostic::Severity;

// The same tokens with the same spans.
bool identical(const TokenStream& x, const TokenStream& y) {
  // The loop below indexes y with x's size, so it relies on this check having turned away streams
  // of different length.
  if (!x.same_as(y)) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    // Compared token by token, so a stream with the right text that points at the wrong place
    // still fails.
    if (x.tokens()[i].span != y.tokens()[i].span) return false;
  }
  return true;
}

TEST(Emitter, RecordsWhatItsTokensReport) {
  auto src = testing::lex_source("a b c");
  // Two distinct spans, so a message recorded at the other one's place shows up as a mismatch.
  const Span a = src->tokens.tokens()[0].span, b = src->tokens.tokens()[1].span;
  Error two("first", a);
  // One Error now carries two messages, and a single error() call has to record two diagnostics in
  // this order.
  two.combine(Error("second", b));
  attr::InstrumentArgs args = testing::args_of(*testing::lex_source("foo, name = \"n\", bar(1)"));
  // Fatal on a mismatch, because unrecognized(0) to unrecognized(2) index this list while the
  // table is built.
  ASSERT_EQ(args.parse_warnings.size(), 3u);

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture: whatever a case needs
    // comes in as a parameter, and each uses only some of them.
    TokenStream (*emit)(Emitter&, const Error&, Span, const attr::InstrumentArgs&);
    TokenStream tokens;                    // what the emitter must give
    std::vector<Diagnostic> diagnostics;  // and record
  };
  auto unrecognized = [&args](size_t i) {
    return Diagnostic{Severity::Warning,
                      "found unrecognized input, " + args.parse_warnings[i].first_text(),
                      args.parse_warnings[i].messages[0].start};
  };
  const Case cases[] = {
      {"an error of two messages",
       [](Emitter& e, const Error& err, Span, const attr::InstrumentArgs&) { return e.error(err); },
       compile_error_tokens(two),
       {{Severity::Error, "first", a}, {Severity::Error, "second", b}}},
      {"an error in expression position",
       [](Emitter& e, const Error&, Span at, const attr::InstrumentArgs&) {
         return e.error("skip", at, Delimiter::Parenthesis);
       },
       compile_error_tokens(Error("skip", a), Delimiter::Parenthesis),
       {{Severity::Error, "skip", a}}},
      {"the arguments' warnings",
       [](Emitter& e, const Error&, Span, const attr::InstrumentArgs& w) { return e.warnings(w); },
       args.warnings(),
       {unrecognized(0), unrecognized(1), unrecognized(2)}},
      {"the track_caller warning",
       [](Emitter& e, const Error&, Span at, const attr::InstrumentArgs&) {
         return e.track_caller_warning(at);
       },
       track_caller_warning(a),
       {{Severity::Warning, kTrackCallerWarning, a}}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so the size check counts only what this one call recorded.
    Diagnostics recorded;
    Emitter with(&recorded);
    TokenStream got = c.emit(with, two, a, args);
    EXPECT_TRUE(identical(got, c.tokens)) << c.what;
    // Stops here on a wrong count, since the loop indexes c.diagnostics by the recorded size.
    ASSERT_EQ(recorded.size(), c.diagnostics.size()) << c.what;
    for (size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(recorded[i].severity, c.diagnostics[i].severity) << c.what;
      EXPECT_EQ(recorded[i].message, c.diagnostics[i].message) << c.what;
      EXPECT_EQ(recorded[i].span, c.diagnostics[i].span) << c.what;
    }
    Emitter without(nullptr);
    EXPECT_TRUE(identical(c.emit(without, two, a, args), c.tokens)) << c.what;
  }
  // The expression form: `compile_error!("skip")`.
  TokenStream paren = compile_error_tokens(Error("skip", a), Delimiter::Parenthesis);
  // The first loop compares with compile_error_tokens itself; the literal text here pins down what
  // that function gives, with no semicolon after the parentheses.
  EXPECT_EQ(canonical_text(paren), "compile_error ! (\"skip\")");
}

}  // namespace
}  // namespace lw::expand
