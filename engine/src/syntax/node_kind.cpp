/*
 * Answers name and category queries about a node kind by looking it up in a constant table
 * generated from the kind list.
 */
#include "syntax/node_kind.h"

namespace lw::syn {

namespace {

enum class Cat : uint8_t { I, T, P, E, S, O };

struct KindInfo {
  std::string_view name;
  Cat cat;
};

// Entry order must match the enum's values, since lookups index without a bounds check; both come
// from one list.
constexpr KindInfo kInfo[] = {
#define LW_KIND_INFO(name, cat) {#name, Cat::cat},
    LW_NODE_KINDS(LW_KIND_INFO)
#undef LW_KIND_INFO
};

Cat cat_of(NodeKind k) { return kInfo[static_cast<size_t>(k)].cat; }

}  // namespace

std::string_view kind_name(NodeKind k) { return kInfo[static_cast<size_t>(k)].name; }
bool is_item_kind(NodeKind k) { return cat_of(k) == Cat::I; }
bool is_type_kind(NodeKind k) { return cat_of(k) == Cat::T; }
bool is_pat_kind(NodeKind k) { return cat_of(k) == Cat::P; }
bool is_expr_kind(NodeKind k) { return cat_of(k) == Cat::E; }
bool is_stmt_kind(NodeKind k) { return cat_of(k) == Cat::S; }

}  // namespace lw::syn
