// The kinds of syntax-tree nodes, with the category of each.
#pragma once

#include <cstdint>
#include <string_view>

namespace lw::syn {

// X(name, category). Categories: I item, T type, P pattern, E expression, S statement,
// O other. The layout of a kind whose parts the views name is written in node_slots.def, with
// those parts; the others' is noted here.
#define LW_NODE_KINDS(X)                                                                       \
  /* files, attributes, visibility */                                                          \
  X(File, O)            /* inner attributes, items */                                         \
  X(Attribute, O)                                                                              \
  X(Meta, O)                                                                                   \
  X(Visibility, O)      /* empty, `pub`, `pub(crate)`, `pub(in path)`, `crate` */             \
  /* items (also in traits, impls and extern blocks) */                                        \
  X(ItemFn, I)                                                                                 \
  X(ItemStruct, I)                                                                             \
  X(ItemEnum, I)                                                                               \
  X(ItemUnion, I)                                                                              \
  X(ItemTrait, I)                                                                              \
  X(ItemTraitAlias, I)                                                                         \
  X(ItemImpl, I)                                                                               \
  X(ItemMod, I)                                                                                \
  X(ItemUse, I)                                                                                \
  X(ItemConst, I)                                                                              \
  X(ItemStatic, I)                                                                             \
  X(ItemType, I)                                                                               \
  X(ItemExternCrate, I)                                                                        \
  X(ItemForeignMod, I)  /* `unsafe`? `extern` "abi"? { items } */                            \
  X(ItemMacro, I)       /* MacroCall with optional `;`; also `macro_rules! name { }` */       \
  X(ItemMacro2, I)      /* `macro name(...) { }` */                                           \
  X(UseTree, O)                                                                                \
  X(Variant, O)                                                                                \
  X(FieldsNamed, O)     /* `{ FieldDef, ... }` */                                             \
  X(FieldsUnnamed, O)   /* `( FieldDef, ... )` */                                             \
  X(FieldDef, O)                                                                               \
  X(Signature, O)                                                                              \
  X(Abi, O)             /* `extern` string-literal? */                                        \
  X(Receiver, O)        /* attrs, `&` lifetime? `mut`? `self` (`:` type)? */                  \
  X(FnParam, O)                                                                                \
  X(BareParam, O)       /* attrs, type: a parameter without a pattern (trait fns 2015, fn pointers) */ \
  X(Variadic, O)        /* attrs, (pattern `:`)? `...` */                                     \
  X(ReturnType, O)                                                                             \
  /* generics */                                                                               \
  X(Generics, O)        /* `<` GenericParam, ... `>` */                                       \
  X(LifetimeParam, O)                                                                          \
  X(TypeParam, O)                                                                              \
  X(ConstParam, O)                                                                             \
  X(WhereClause, O)                                                                            \
  X(WherePredicate, O)                                                                         \
  X(TraitBound, O)      /* (`(`)? `?`? `~const`? for<..>? path (`)`)? */                      \
  X(BoundLifetimes, O)  /* `for` `<` LifetimeParam, ... `>` */                                \
  X(PreciseCapture, O)  /* `use` `<` ... `>` */                                               \
  X(Lifetime, O)        /* `'` ident */                                                       \
  /* paths */                                                                                  \
  X(Path, O)                                                                                   \
  X(PathSegment, O)                                                                            \
  X(QSelf, O)           /* `<` type (`as` path)? `>` */                                       \
  X(AngleArgs, O)       /* `::`? `<` GenericArg, ... `>` */                                   \
  X(ParenArgs, O)       /* `(` types `)` ReturnType? */                                       \
  X(AssocItemArg, O)    /* ident AngleArgs? (`=` type-or-const | `:` bounds) */               \
  /* types */                                                                                  \
  X(TypePath, T)                                                                               \
  X(TypeRef, T)                                                                                \
  X(TypePtr, T)                                                                                \
  X(TypeSlice, T)                                                                              \
  X(TypeArray, T)                                                                              \
  X(TypeTuple, T)                                                                              \
  X(TypeNever, T)                                                                              \
  X(TypeInfer, T)                                                                              \
  X(TypeBareFn, T)                                                                             \
  X(TypeImplTrait, T)                                                                          \
  X(TypeTraitObject, T) /* `dyn` bounds, or bare bounds */                                    \
  X(TypeParen, T)                                                                              \
  X(TypeGroup, T)       /* an invisible group around a type */                                \
  X(TypeMacro, T)                                                                              \
  /* patterns */                                                                               \
  X(PatIdent, P)                                                                               \
  X(PatWild, P)                                                                                \
  X(PatRest, P)                                                                                \
  X(PatLit, P)          /* `-`? literal */                                                    \
  X(PatRange, P)                                                                               \
  X(PatPath, P)                                                                                \
  X(PatTuple, P)                                                                               \
  X(PatTupleStruct, P)                                                                         \
  X(PatStruct, P)                                                                              \
  X(PatField, O)                                                                               \
  X(PatSlice, P)                                                                               \
  X(PatRef, P)                                                                                 \
  X(PatOr, P)                                                                                  \
  X(PatParen, P)                                                                               \
  X(PatGroup, P)                                                                               \
  X(PatMacro, P)                                                                               \
  X(PatConst, P)        /* `const` block */                                                   \
  X(PatBox, P)                                                                                 \
  X(PatDeref, P)        /* `deref!(..)` is a macro; reserved for `&pin` forms etc. */         \
  X(PatType, P)         /* pattern `:` type, in `let` and closure parameters */               \
  /* expressions */                                                                            \
  X(ExprLit, E)                                                                                \
  X(ExprPath, E)                                                                               \
  X(ExprArray, E)                                                                              \
  X(ExprRepeat, E)                                                                             \
  X(ExprTuple, E)                                                                              \
  X(ExprParen, E)                                                                              \
  X(ExprGroup, E)       /* an invisible group around an expression */                         \
  X(ExprBlock, E)       /* Label? Block */                                                    \
  X(ExprAsync, E)                                                                              \
  X(ExprGen, E)         /* `gen` / `async gen` blocks */                                      \
  X(ExprConst, E)       /* `const` Block */                                                   \
  X(ExprUnsafe, E)      /* `unsafe` Block */                                                  \
  X(ExprTryBlock, E)    /* `try` Block */                                                     \
  X(ExprIf, E)                                                                                 \
  X(ExprWhile, E)                                                                              \
  X(ExprLoop, E)                                                                               \
  X(ExprFor, E)                                                                                \
  X(ExprMatch, E)                                                                              \
  X(Arm, O)                                                                                    \
  X(ExprClosure, E)                                                                            \
  X(ClosureParam, O)    /* attrs, pattern (`:` type)? */                                      \
  X(ExprUnary, E)       /* `-` `!` `*` */                                                     \
  X(ExprRef, E)         /* `&` `&&` `mut`? / `&raw const|mut` */                              \
  X(ExprBinary, E)                                                                             \
  X(ExprAssign, E)      /* `=` and compound assignment */                                     \
  X(ExprCast, E)                                                                               \
  X(ExprTypeAscription, E)                                                                     \
  X(ExprRange, E)                                                                              \
  X(ExprCall, E)                                                                               \
  X(ExprMethodCall, E)  /* receiver `.` ident AngleArgs? `(` args `)` */                      \
  X(ExprField, E)       /* base `.` ident-or-index */                                         \
  X(ExprIndex, E)                                                                              \
  X(ExprTry, E)         /* `?` */                                                             \
  X(ExprAwait, E)                                                                              \
  X(ExprBreak, E)                                                                              \
  X(ExprContinue, E)                                                                           \
  X(ExprReturn, E)                                                                             \
  X(ExprYield, E)                                                                              \
  X(ExprBecome, E)                                                                             \
  X(ExprLet, E)         /* `let` pattern `=` scrutinee, in conditions */                      \
  X(ExprStruct, E)      /* path `{` FieldValue, ... (`..` base)? `}` */                       \
  X(FieldValue, O)                                                                             \
  X(ExprMacro, E)                                                                              \
  X(ExprInfer, E)       /* `_` */                                                             \
  X(ExprBox, E)                                                                                \
  X(ExprBuiltin, E)     /* `builtin` `#` ident TokenTrees */                                  \
  X(ExprUse, E)         /* expr `.` `use` */                                                  \
  X(Label, O)           /* Lifetime `:` */                                                    \
  /* statements and blocks */                                                                  \
  X(Block, O)                                                                                  \
  X(StmtLet, S)         /* attrs `let` pattern (`:` type)? (`=` expr (`else` Block)?)? `;` */ \
  X(StmtItem, S)                                                                               \
  X(StmtExpr, S)                                                                               \
  X(StmtMacro, S)       /* attrs MacroCall `;`? */                                            \
  X(StmtEmpty, S)       /* a lone `;` */                                                      \
  /* macros */                                                                                 \
  X(MacroCall, O)                                                                              \
  X(TokenTrees, O)      /* opaque tokens: a delimited group, never parsed or visited */

// A kind's value is its place in the list, counted from zero: File is 0, Attribute 1, Meta 2,
// Visibility 3, ItemFn 4. A new entry in the middle therefore shifts the value of each kind after
// it, so code should compare kinds by name and not store or assume their numbers. There is no
// value for "no kind": a zeroed NodeKind reads as File, and a missing node is expressed by the id
// kNoNode instead. The parser picks the kind in `Parser::finish`, not in `start`, so a reader can
// decide what a node is after reading it, and `retag` can still change it later.
enum class NodeKind : uint16_t {
// Handed to the list as its X, this keeps the name and drops the category: X(TypeRef, T) becomes
// `TypeRef,`. The category letters thus vanish before the compiler proper sees them and need no
// declaration of their own. The comma after the last entry, TokenTrees, is allowed in an enum, so
// the list needs no special last line. The helper is undefined right after the enum, which keeps
// its name out of the files that include this header.
#define LW_KIND_ENUM(name, cat) name,
  // The whole list expands here as one logical line, because its lines are joined by the trailing
  // backslashes. Two rules follow for editing it: each line but the last must end in a backslash,
  // and notes in it must be block comments. A `//` note would, once the lines are joined, swallow
  // every entry after it. The same list can be expanded with another X that uses the category, so
  // a kind and its category are written in one place.
  LW_NODE_KINDS(LW_KIND_ENUM)
#undef LW_KIND_ENUM
};

// The result is a view and owns no characters, so the text behind it must outlive the call, as a
// string literal does. A caller that builds a message from it has to copy it into a std::string
// first, since a string_view cannot be joined to a string with `+` in C++17 or C++20, though `+=`
// accepts it, as `backticked` in parser.cpp shows.
std::string_view kind_name(NodeKind k);
bool is_item_kind(NodeKind k);
bool is_type_kind(NodeKind k);
// PatField lies in the middle of the pattern entries but is O, since a field of a struct pattern
// is not a pattern by itself. A comparison of values between PatIdent and PatType would therefore
// take in one kind too many. PatType is P although it carries a type: it is the `pattern: type`
// form, while the type within it has a kind of its own.
bool is_pat_kind(NodeKind k);
// The expression entries run from ExprLit to ExprUse with three of category O among them: Arm,
// ClosureParam and FieldValue. So here too a range of values is no substitute for the category.
// Block is O as well: a block used as an expression is an ExprBlock, whose layout is an optional
// Label and then the Block, and code that walks down to the Block itself has left the expression
// kinds. ExprLet is E although it is written with `let`; the statement is StmtLet.
bool is_expr_kind(NodeKind k);
// Category S has five kinds: StmtLet, StmtItem, StmtExpr, StmtMacro and StmtEmpty. Block, listed
// just before them, is O. As with the other tests, an answer holds for the kind passed in, not for
// the node: `Parser::retag` overwrites a finished node's kind in its record, so a kind read before
// that call must be read again.
bool is_stmt_kind(NodeKind k);

}  // namespace lw::syn
