// The views' accessors: what each one answers on a snippet, as the tokens of the answer. An
// accessor that an expansion test already pins is not repeated here.
#include "syntax/views.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/rewrite.h"
#include "syntax/visit.h"
#include "syntax_fixture.h"
#include "tokens/print.h"

namespace lw::syn {
namespace {

// Turns snippets into trees and compares what the views answer, printed as canonical text, with
// literal strings. A snippet passes through lexed and then read, where the Reader picks the
// grammar's entry point, and the checks start from the root view of the resulting Tree. Views name
// nodes inside that Tree, so the tests hold it in a local for as long as they use them. Apart from
// the accessor table, the tests cover null views, child lists, copies and moves of trees, preorder
// walks and rewriting.
enum class Reader { Item, Type, Expr, Pat };

// A failed parse is recorded with EXPECT_TRUE, since ASSERT_TRUE can't be used in a function that
// returns a value. The caller then gets an empty Tree, which tests false, so callers assert on the
// result before they touch the root.
Tree read(Reader r, const TokenStream& toks) {
  // Parses a copy of the tokens, so the caller can still compare its own stream with the tree
  // afterwards.
  Expected<Tree> t = parse_all(TokenStream(toks), [r](Parser& p) -> Expected<NodeId> {
    switch (r) {
      // The item snippets include forms that belong inside an impl, such as `default fn f() {}`,
      // `fn f();` and a `&self` parameter.
      case Reader::Item: return parse_item(p, ItemContext::Impl);
      case Reader::Type: return parse_type(p);
      case Reader::Expr: return parse_expr(p);
      case Reader::Pat: return parse_pat(p);
    }
    // Reached only if `r` holds none of the enumerators. It gives the lambda a value on that path
    // too, and leaving out a `default` lets compilers warn when a new Reader has no case.
    return parse_expr(p);
  });
  EXPECT_TRUE(t.ok()) << canonical_text(toks);
  return t.ok() ? std::move(t).value() : Tree();
}

// The tokens' spans refer to entries of the table, so the two are kept together.
struct Lexed {
  SpanTable spans;
  TokenStream tokens;
};

// On a lexing error the test is marked as failed and the token stream stays empty.
Lexed lexed(std::string_view source) {
  Lexed l;
  Expected<TokenStream> t = lex(source, l.spans);
  EXPECT_TRUE(t.ok()) << source;
  if (t.ok()) l.tokens = std::move(t).value();
  return l;
}

// A null view has no tokens and would print as an empty string. The marker "<null>" keeps "no such
// part" apart from a part that is merely empty.
std::string text(SyntaxView v) { return v ? canonical_text(v.tokens()) : "<null>"; }
// For accessors that answer with a single token, such as a name or a semicolon. The token is
// copied into a stream of one so that it prints in the same way as a view.
std::string text(const Token* t) {
  return t ? canonical_text(TokenStream(std::vector<Token>{*t})) : "<null>";
}
std::string yes(bool b) { return b ? "yes" : "no"; }
template <typename V>
std::string texts(const ViewList<V>& list) {
  std::string out;
  for (const V& v : list) out += (out.empty() ? "" : " | ") + text(v);
  return out.empty() ? "<none>" : out;
}

// Uses try_as, so a root of another kind becomes a null view and shows up as "<null>" in the
// comparison.
ItemFn fn_of(SyntaxView v) { return v.try_as<ItemFn>(); }

// `answer` is a plain function pointer, so the lambdas in the table can't capture anything and
// must work from the root alone.
struct Case {
  Reader reader;
  const char* source;
  const char* accessor;  // for the failure message
  std::string (*answer)(SyntaxView root);
  const char* expected;
};

TEST(Views, AccessorsAnswerWithTheNodesAsWritten) {
  const Case cases[] = {
      // signatures
      {Reader::Item, "fn f<T: Copy>(x: T) where T: Send {}", "generics",
       [](SyntaxView r) { return text(fn_of(r).sig().generics()); }, "< T : Copy >"},
      {Reader::Item, "fn f<T: Copy>(x: T) where T: Send {}", "where_clause",
       [](SyntaxView r) { return text(fn_of(r).sig().where_clause()); }, "where T : Send"},
      {Reader::Item, "fn f() where {}", "where_clause has_predicates",
       [](SyntaxView r) { return yes(fn_of(r).sig().where_clause().has_predicates()); }, "no"},
      {Reader::Item, "fn f(x: u8) {}", "no generics, no where clause, no return type",
       [](SyntaxView r) {
         // The three answers are joined without a space, so the expected text has one "<null>" for
         // each accessor.
         Signature s = fn_of(r).sig();
         return text(s.generics()) + text(s.where_clause()) + text(s.ret());
       },
       "<null><null><null>"},
      {Reader::Item, "unsafe extern \"C\" fn f(&self, a: u8, ...) -> u8 {}", "params",
       [](SyntaxView r) { return texts(fn_of(r).sig().params()); }, "& self | a : u8"},
      {Reader::Item, "unsafe extern \"C\" fn f() {}", "qualifiers",
       [](SyntaxView r) {
         // Read "yesnono" as one answer for each call, in order: `unsafe` yes, `async` no,
         // `extern` no.
         Signature s = fn_of(r).sig();
         // `extern "C"` is the Abi node, no qualifier.
         return yes(s.has_qualifier("unsafe")) + yes(s.has_qualifier("async")) +
                yes(s.has_qualifier("extern"));
       },
       "yesnono"},
      {Reader::Item, "default fn f() {}", "defaultness",
       [](SyntaxView r) { return text(fn_of(r).defaultness()); }, "default"},
      {Reader::Item, "fn f();", "block of a fn without body",
       [](SyntaxView r) { return text(fn_of(r).block()); }, "<null>"},
      {Reader::Item, "fn f() { #![a] x; y }", "block: stmts and braces",
       [](SyntaxView r) {
         // The inner attribute `#![a]` is answered by attrs and must not turn up among the
         // statements. The last statement `y` counts although it has no semicolon.
         Block b = fn_of(r).block();
         return texts(b.stmts()) + " " + text(b.open_brace()) + text(b.close_brace()) + " " +
                texts(b.attrs());
       },
       "x ; | y {} #! [a]"},
      // attributes: leading ones are the outer attributes
      {Reader::Item, "#[a] #[c::d] mod m { #![b] }", "attrs / leading_attrs / is_inner",
       [](SyntaxView r) {
         // `#![b]` stands inside the braces, so leading_attrs leaves it out, while attrs lists it
         // third and gives the only "yes" for is_inner.
         std::string out = texts(r.leading_attrs()) + " /";
         for (Attribute a : r.attrs()) out += " " + yes(a.is_inner());
         return out;
       },
       "# [a] | # [c :: d] / no no yes"},
      {Reader::Item, "#[cfg(x)] #[::cfg] #[a::cfg] #[cfg = 1] fn f() {}", "is_named(cfg)",
       [](SyntaxView r) {
         std::string out;
         // Only a path of the single segment `cfg` matches, whatever follows it. `#[cfg(x)]` and
         // `#[cfg = 1]` answer yes, `#[::cfg]` and `#[a::cfg]` no.
         for (Attribute a : r.attrs()) out += yes(a.is_named("cfg"));
         return out;
       },
       "yesnonoyes"},
      {Reader::Item, "#[cfg_attr(x, track_caller)] fn f() {}", "meta args, find_ident",
       [](SyntaxView r) {
         TokenTrees args = r.attrs()[0].meta().args();
         // The arguments include their parentheses. find_ident answers with the token found, or
         // with null for `inline`, which isn't there.
         return text(args) + " " + text(args.find_ident("track_caller")) + " " +
                text(args.find_ident("inline"));
       },
       "(x , track_caller) track_caller <null>"},
      // paths
      {Reader::Type, "::a::b<u8>::c", "segments, has_separator, has_args",
       [](SyntaxView r) {
         Path p = r.cast<TypePath>().path();
         // has_separator is about the leading `::`, and the separators between segments are not
         // listed. Each name is then followed directly by its has_args answer, so "byes" means
         // that `b` has arguments.
         std::string out = texts(p.segments()) + " " + yes(p.has_separator());
         for (PathSegment s : p.segments()) out += " " + text(s.ident()) + yes(s.has_args());
         return out;
       },
       "a | b < u8 > | c yes ano byes cno"},
      {Reader::Type, "<T as Tr>::X", "qself",
       [](SyntaxView r) {
         TypePath t = r.cast<TypePath>();
         // The Path after the qualified part begins with `::`, yet its segments are just `X`.
         return text(t.qself()) + " " + texts(t.path().segments());
       },
       "< T as Tr > X"},
      {Reader::Type, "&'a mut [u8]", "TypeRef elem",
       [](SyntaxView r) { return text(r.cast<TypeRef>().elem()); }, "[u8]"},
      // patterns
      {Reader::Pat, "ref mut x @ Some(_)", "PatIdent",
       [](SyntaxView r) {
         PatIdent p = r.cast<PatIdent>();
         // The order is name, by_ref, is_mut, subpattern. For `mut y` in the next row that gives
         // "noyes" and a null subpattern.
         return text(p.ident()) + " " + yes(p.by_ref()) + yes(p.is_mut()) + " " + text(p.subpat());
       },
       "x yesyes Some (_)"},
      {Reader::Pat, "mut y", "PatIdent without ref or subpattern",
       [](SyntaxView r) {
         PatIdent p = r.cast<PatIdent>();
         return text(p.ident()) + " " + yes(p.by_ref()) + yes(p.is_mut()) + " " + text(p.subpat());
       },
       "y noyes <null>"},
      {Reader::Pat, "S { a: (b, _), ref c, box d, .. }", "PatStruct fields, PatField pat",
       [](SyntaxView r) {
         std::string out;
         // A shorthand field has no `:`, but pat still answers with its whole pattern, `ref c` or
         // `box d`. The closing `..` is not a field, so there are three brackets and not four.
         for (PatField f : r.cast<PatStruct>().fields()) out += "[" + text(f.pat()) + "]";
         return out;
       },
       "[(b , _)][ref c][box d]"},
      {Reader::Pat, "T(a, ref b, ..)", "PatTupleStruct elems",
       [](SyntaxView r) { return texts(r.cast<PatTupleStruct>().elems()); }, "a | ref b | .."},
      {Reader::Pat, "&(x, y)", "PatRef pat, PatTuple elems",
       [](SyntaxView r) { return texts(r.cast<PatRef>().pat().cast<PatTuple>().elems()); },
       "x | y"},
      // expressions and statements
      {Reader::Expr, "#[a] f::<T>(x, y + 1)", "ExprCall func and args",
       [](SyntaxView r) {
         ExprCall c = r.cast<ExprCall>();
         // `#[a]` is an attribute of the call, so it isn't part of the callee's text, while the
         // turbofish is.
         return text(c.func()) + " / " + texts(c.args()) + " / " + texts(c.attrs());
       },
       "f ::< T > / x | y + 1 / # [a]"},
      {Reader::Expr, "async move { 1 }", "ExprAsync block",
       [](SyntaxView r) { return text(r.cast<ExprAsync>().block()); }, "{1}"},
      {Reader::Item, "fn f() { a; b!(c); d }", "StmtExpr expr and semi",
       [](SyntaxView r) {
         std::string out;
         for (Stmt s : fn_of(r).block().stmts()) {
           // `b!(c);` is a statement of another kind, so try_as gives a null view and the row
           // prints the kind's name instead. `d` is a StmtExpr without a semicolon, hence its
           // "<null>".
           auto e = s.try_as<StmtExpr>();
           std::string what =
               e ? text(e.expr()) + " " + text(e.semi()) : std::string(kind_name(s.kind()));
           out += "[" + what + "]";
         }
         return out;
       },
       "[a ;][StmtMacro][d <null>]"},
      // items
      {Reader::Item, "impl<T> Tr<T> for S<T> where T: Copy {}", "ItemImpl self_ty (trait impl)",
       [](SyntaxView r) { return text(r.cast<ItemImpl>().self_ty()); }, "S < T >"},
      {Reader::Item, "impl S {}", "ItemImpl self_ty (inherent)",
       [](SyntaxView r) { return text(r.cast<ItemImpl>().self_ty()); }, "S"},
      {Reader::Item, "m::n! { a b }", "MacroCall path and body",
       [](SyntaxView r) {
         // The macro call lies somewhere below the item node, so the walk takes the first one it
         // meets.
         for (Preorder w(r); w.next();) {
           if (auto m = w.node().try_as<MacroCall>()) return text(m.path()) + " " + text(m.body());
         }
         // Spelled as std::string because all returns of a lambda with a deduced return type must
         // have the same type.
         return std::string("<no macro>");
       },
       "m :: n {a b}"},
  };
  for (const Case& c : cases) {
    Lexed l = lexed(c.source);
    Tree t = read(c.reader, l.tokens);
    // read has already recorded the failure. This stops the test before an accessor is called on
    // an empty tree.
    ASSERT_TRUE(t) << c.source;
    EXPECT_EQ(c.answer(t.root()), c.expected) << c.source << ": " << c.accessor;
  }
}

TEST(Views, NullViewsAndKindChecks) {
  SyntaxView none;
  EXPECT_TRUE(none.is_null());
  EXPECT_FALSE(none.is_type() || none.is_expr() || none.is_pat() || none.is_item());
  EXPECT_EQ(none.first_token(), nullptr);
  EXPECT_EQ(none.token_count(), 0u);
  EXPECT_TRUE(none.tokens().empty());
  // A null view has no tokens to take a span from and answers with the call site.
  EXPECT_TRUE(none.span().is_call_site());
  EXPECT_TRUE(none.try_as<ItemFn>().is_null());
  // Accessors of a null view answer with null views, all the way down.
  EXPECT_TRUE(ItemFn().sig().ret().ty().is_null());
  EXPECT_TRUE(ItemFn().sig().params().empty());

  Lexed l = lexed("&u8");
  Tree t = read(Reader::Type, l.tokens);
  ASSERT_TRUE(t);
  SyntaxView root = t.root();
  // A view can stand for one kind or for a family: `&u8` passes as TypeRef and as Type, but not as
  // TypePath or as any Expr.
  EXPECT_TRUE(root.try_as<TypeRef>());
  EXPECT_TRUE(root.try_as<Type>());
  EXPECT_FALSE(root.try_as<TypePath>());
  EXPECT_FALSE(root.try_as<Expr>());
  EXPECT_TRUE(root.cast<TypeRef>().elem().try_as<TypePath>());
  // The span joins the first token's with the last's.
  EXPECT_EQ(root.span(), Span::join(l.tokens.tokens()[0].span, l.tokens.tokens()[1].span));
}

// A list walks the node's child records, passing over the children of other kinds (a pattern's
// type, the parts before the callee); what it answers by position it finds by walking.
TEST(Views, ListsWalkTheChildrenTheyAdmit) {
  // The callee of the outer call is itself a call, so one snippet gives two argument lists that
  // must not mix.
  Lexed l = lexed("#[a] f(#[b] x, y)(z)");
  Tree t = read(Reader::Expr, l.tokens);
  ASSERT_TRUE(t);
  auto outer = t.root().cast<ExprCall>();
  // The callee is an expression child as well, yet it must not be counted as an argument.
  EXPECT_EQ(texts(outer.args()), "z");
  EXPECT_EQ(text(outer.func()), "f (# [b] x , y)");
  ViewList<Expr> args = outer.func().cast<ExprCall>().args();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_FALSE(args.empty());
  // The attribute `#[b]` belongs to the first argument, so it is part of that element's text and
  // no element of its own.
  EXPECT_EQ(text(args[0]), "# [b] x");
  EXPECT_EQ(text(args.front()), "# [b] x");
  EXPECT_EQ(text(args[1]), "y");
  EXPECT_EQ(text(args.back()), "y");
  std::vector<Expr> copied = args.to_vector();
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_TRUE(copied[1] == args[1]);

  Lexed s = lexed("(a, b @ _, [c, ..], ..)");
  Tree pat = read(Reader::Pat, s.tokens);
  ASSERT_TRUE(pat);
  ViewList<Pat> elems = pat.root().cast<PatTuple>().elems();
  // The inner `c` and `..` are children of the slice pattern, not of the tuple, so the list has
  // four elements.
  EXPECT_EQ(texts(elems), "a | b @ _ | [c , ..] | ..");
  EXPECT_EQ(elems.size(), 4u);
  EXPECT_TRUE(ViewList<Pat>().empty());
  EXPECT_EQ(ViewList<Pat>().size(), 0u);
}

TEST(Views, TreeCopiesAreDeepAndMovesKeepViews) {
  Lexed l = lexed("a + b");
  Tree t = read(Reader::Expr, l.tokens);
  ASSERT_TRUE(t);
  SyntaxView before = t.root();
  Tree copy = t;
  // `==` asks whether two views name the same node, same_as whether their content is equal. A
  // copied tree has nodes of its own, so only the second holds.
  EXPECT_FALSE(copy.root() == t.root());
  EXPECT_TRUE(copy.root().same_as(t.root()));
  Tree moved = std::move(t);
  EXPECT_TRUE(moved.root() == before);  // a view taken before the move still names the node
  EXPECT_EQ(text(before), "a + b");
}

// Every node with the position of its first token among the root's tokens; a skipped node's
// tokens still count.
TEST(Preorder, VisitsEveryNodeWithItsTokenOffset) {
  Lexed l = lexed("f(a, [b; 2]) + c");
  Tree t = read(Reader::Expr, l.tokens);
  ASSERT_TRUE(t);
  std::string all, skipping;
  // The walk starts before the root, so next has to be called once before node or offset is read.
  for (Preorder w(t.root()); w.next();) {
    all += std::string(kind_name(w.node().kind())) + "@" + std::to_string(w.offset()) + " ";
  }
  for (Preorder w(t.root()); w.next();) {
    // Skipping affects only the following next: the call itself is still the current node and is
    // listed. Its ten tokens are counted all the same, so with the `+` at 10 the path `c` stays at
    // 11.
    if (w.node().is(NodeKind::ExprCall)) w.skip_children();
    skipping += std::string(kind_name(w.node().kind())) + "@" + std::to_string(w.offset()) + " ";
  }
  EXPECT_EQ(all,
            "ExprBinary@0 ExprCall@0 ExprPath@0 Path@0 PathSegment@0 ExprPath@2 Path@2 "
            "PathSegment@2 ExprRepeat@4 ExprPath@5 Path@5 PathSegment@5 ExprLit@7 ExprPath@11 "
            "Path@11 PathSegment@11 ");
  EXPECT_EQ(skipping, "ExprBinary@0 ExprCall@0 ExprPath@11 Path@11 PathSegment@11 ");
  Preorder none{SyntaxView()};
  // A walk over a null view ends at once.
  EXPECT_FALSE(none.next());
}

// Replaces every `impl Trait` by `_`, renames `x` to `y`.
class Replacer : public Rewriter {
 public:
  // Returning true means that what was pushed to `out` stands for the whole node. Returning false,
  // with nothing pushed, leaves the node to be rewritten part by part.
  bool replace(SyntaxView node, TokenStream& out) override {
    if (!node.is(NodeKind::TypeImplTrait)) return false;
    // The new token takes the span of the node it replaces, so it still points at the place in the
    // source.
    out.push(Token::ident("_", node.span()));
    return true;
  }
  void ident(const Token& t, TokenStream& out) override {
    // Pushes a token in both cases, because an identifier that isn't renamed must still reach the
    // output.
    out.push(t.is_ident_text("x") ? Token::ident("y", t.span) : t);
  }
};

TEST(Rewrite, ReplacesNodesAndIdentifiersButNotMacroTokens) {
  // Renaming goes by text alone: in `|x: impl Tr| x.x` the parameter, its use and the field name
  // all change. The tokens of `m!(x, impl Tr)` stay as they are, since a macro's arguments are not
  // parsed into nodes.
  struct Case {
    const char* source;
    const char* rewritten;
  } cases[] = {
      {"x as Box<impl Tr + Send>", "y as Box < _ >"},
      {"m!(x, impl Tr)", "m ! (x , impl Tr)"},
      {"|x: impl Tr| x.x", "| y : _ | y . y"},
      {"z", "z"},
  };
  for (const Case& c : cases) {
    Lexed l = lexed(c.source);
    Tree t = read(Reader::Expr, l.tokens);
    ASSERT_TRUE(t) << c.source;
    Replacer r;
    EXPECT_EQ(canonical_text(rewritten(t.root(), r)), c.rewritten) << c.source;
    // Rewriting builds a new stream, so the tree must still print as the source did.
    EXPECT_EQ(text(t.root()), canonical_text(l.tokens)) << "the tree changed: " << c.source;
  }
}

// As print_explicit, with replacements: an operand group becomes parentheses (decided on the
// node as written), a replaced node's tokens stand where it stood.
TEST(Rewrite, ExplicitRewritingKeepsTheGroupsMeaning) {
  SpanTable spans;
  // `$(...)` marks an invisible group in this helper's input, giving nine tokens: five for the
  // first group, the `*`, and three for the second.
  TokenStream toks = testing::with_invisible_groups("$(x + 1) * $(x)", spans);
  Tree t = read(Reader::Expr, toks);
  ASSERT_TRUE(t);
  Replacer r;
  TokenStream out;
  rewrite_explicit(t.root(), r, out);
  TokenStream plain = rewritten(t.root(), r);
  // The size is asserted first because the checks below index into the tokens.
  ASSERT_EQ(out.size(), 9u);  // ( y + 1 ) * « y »
  // The first group holds a sum. Without its delimiters `y + 1 * y` would group differently, so it
  // gets real parentheses. The second holds a single name, needs none and stays invisible at index
  // 6.
  EXPECT_TRUE(out.tokens()[0].is_open(Delimiter::Parenthesis));
  EXPECT_TRUE(out.tokens()[1].is_ident_text("y"));
  EXPECT_TRUE(out.tokens()[6].is_open(Delimiter::None));
  EXPECT_TRUE(out.tokens()[7].is_ident_text("y"));
  ASSERT_EQ(plain.size(), 9u);  // « y + 1 » * « y »
  // The plain rewrite leaves both groups invisible, as they were in the input.
  EXPECT_TRUE(plain.tokens()[0].is_open(Delimiter::None));
  EXPECT_TRUE(plain.tokens()[1].is_ident_text("y"));
  // Without a rewriter's changes the two printers answer as print and print_explicit.
  Rewriter keep;
  // A Rewriter with nothing overridden must copy the tokens unchanged, which shows that the
  // differences above come from Replacer and from the explicit printing.
  EXPECT_TRUE(rewritten(t.root(), keep).same_as(t.root().tokens()));
  TokenStream kept;
  rewrite_explicit(t.root(), keep, kept);
  EXPECT_TRUE(kept.same_as(t.root().tokens_explicit()));
}

}  // namespace
}  // namespace lw::syn
