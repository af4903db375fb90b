// Nodes: making, clearing, freeing and copying them (walks with explicit stacks, no recursion),
// turning a node into a container and giving it a new value in place.
#include <cmath>

#include "json/copy.h"
#include "json/number.h"
#include "json/pod_stack.h"
#include "json/scanner.h"
#include "json/tape.h"
#include "json/tree.h"

namespace kestrave::json::detail {

namespace {

// Releases the value of node; its children go onto the stack (linked through parent).
void ReleaseValue(Arena* arena, ValueNode* node, ValueNode** stack) {
  switch (Kind(node)) {
    case kString:
      FreeString(arena, node);
      break;
    case kDouble:
    case kInteger:
      if (!IsPacked(node->value.bits)) FreeNumberText(arena, node->value.number);
      break;
    case kArray:
      if (IsLazy(node)) {
        ReleaseLazy(node);
      } else if (HasCells(node)) {
        arena->Free(CellsOf(node), CellBytes(CellCount(node)));
      } else if (NodeList* list = node->value.list; list && list != SharedEmptyList()) {
        ValueNode** items = Items(list);
        for (std::int32_t i = 0; i < list->count; ++i) {
          SetParent(items[i], *stack);
          *stack = items[i];
        }
        FreeList(arena, list);
      }
      break;
    case kObject:
      if (IsLazy(node)) {
        ReleaseLazy(node);
      } else if (MemberTable* table = node->value.table) {
        ValueNode** members = Items(&table->order);
        for (std::int32_t i = 0; i < table->order.count; ++i) {
          ValueNode* member = members[i];
          FreeKey(arena, member->key);
          SetParent(member, *stack);
          *stack = member;
        }
        FreeTable(arena, table);
      }
      break;
    default:
      break;
  }
  node->value.bits = 0;
}

void DrainStack(Arena* arena, ValueNode* stack) {
  while (stack) {
    ValueNode* node = stack;
    stack = Parent(node);
    ReleaseValue(arena, node, &stack);
    arena->Free(node, sizeof(ValueNode));
  }
}

ValueNode* NewBareNode(Arena* arena, std::int32_t kind) {
  auto* node = static_cast<ValueNode*>(arena->Allocate(sizeof(ValueNode)));
  if (!node) return nullptr;
  SetKind(node, kind);
  node->link.arena = arena;
  return node;
}

// A copy of the number node with its literal, but for the blanks that a top-level literal may
// have around it: a container's reader drops them.
ValueNode* CopyLiteral(Arena* arena, const ValueNode* node) {
  NumberBuffer buffer;
  std::string_view literal = NumberText(node, buffer);
  while (!literal.empty() && IsBlank(static_cast<unsigned char>(literal.front()))) {
    literal.remove_prefix(1);
  }
  while (!literal.empty() && IsBlank(static_cast<unsigned char>(literal.back()))) {
    literal.remove_suffix(1);
  }
  ValueNode* copy = NewBareNode(arena, Kind(node));
  if (copy && !StoreNumberLiteral(arena, copy, literal)) {
    arena->Free(copy, sizeof(ValueNode));
    return nullptr;
  }
  return copy;
}

// A copy of node's own value (containers empty), detached. Numbers get their formatted text,
// but for those whose value has no such text: a literal beyond the double range (1e999) reads
// as an infinity, one beyond 64 bits as the saturated integer, and such a copy keeps the
// literal, so that it is written and read as the original is.
ValueNode* CopyShallow(Arena* arena, const ValueNode* node) {
  switch (Kind(node)) {
    case kDouble: {
      double value = NumberAsDouble(node);
      return std::isfinite(value) ? NewDoubleNode(arena, value) : CopyLiteral(arena, node);
    }
    case kInteger: {
      std::int64_t value = NumberAsInt64(node);
      bool saturated = value == INT64_MAX || value == INT64_MIN;
      return saturated ? CopyLiteral(arena, node) : NewIntegerNode(arena, value);
    }
    case kBoolean:
      return NewBoolNode(arena, node->value.flag);
    case kString: {
      StringBuffer buffer;
      return NewStringNode(arena, StringText(node, buffer));
    }
    default:
      return NewValueNode(arena, Kind(node));
  }
}

bool AddCopyOfChild(Arena* arena, ValueNode* into, const ValueNode* child, ValueNode* copy) {
  if (Kind(into) == kArray) return AppendItem(arena, into, copy);
  KeyRef key{child->key, TextLength(child->key), KeyHash(child), nullptr};
  return PutMember(arena, into, key, copy) != nullptr;
}

struct CopyStep {
  const ValueNode* source;
  ValueNode* copy;
};

// Copies the children of every container on the stack, depth first, without recursion.
bool CopyChildren(Arena* arena, PodStack<CopyStep>& steps) {
  while (!steps.Empty()) {
    CopyStep step = steps.Top();
    steps.Pop();
    bool copied = VisitChildren(step.source, [&](const ValueNode* child) {
      ValueNode* copy = CopyShallow(arena, child);
      if (!copy) return false;
      if (!AddCopyOfChild(arena, step.copy, child, copy)) {
        FreeSubtree(arena, copy);
        return false;
      }
      // A cell has no children, so no view of one is kept on the stack.
      return !ChildCount(child) || steps.Push({child, copy});
    });
    if (!copied) return false;
  }
  return true;
}

}  // namespace

Arena* ArenaOf(const ValueNode* node) {
  while (Parent(node)) node = Parent(node);
  return node->link.arena;
}

ValueNode* NewPackedNode(Arena* arena, std::uint64_t packed) {
  auto* node = static_cast<ValueNode*>(arena->AllocateRaw(sizeof(ValueNode)));
  if (!node) return nullptr;
  node->key = nullptr;
  node->parentAndKind = static_cast<std::uintptr_t>(PackedIsInteger(packed) ? kInteger : kDouble);
  node->link.arena = arena;
  node->value.bits = packed;
  return node;
}

ValueNode* NewValueNode(Arena* arena, std::int32_t kind) {
  if (kind < kNull || kind > kObject) return nullptr;
  ValueNode* node = NewBareNode(arena, kind);
  if (!node) return nullptr;
  bool ok = true;
  if (kind == kDouble || kind == kInteger) {
    ok = StoreNumberLiteral(arena, node, "0");
  } else if (kind == kArray) {
    ok = (node->value.list = NewList(arena, 0)) != nullptr;
  } else if (kind == kObject) {
    ok = (node->value.table = NewTable(arena, 0)) != nullptr;
  }
  if (!ok) {
    arena->Free(node, sizeof(ValueNode));
    return nullptr;
  }
  return node;
}

namespace {

// A new detached node given its value by assign, or nullptr.
template <typename Assign>
ValueNode* NewAssigned(Arena* arena, Assign assign) {
  ValueNode* node = NewBareNode(arena, kNull);
  if (node && !assign(node)) {
    FreeSubtree(arena, node);
    return nullptr;
  }
  return node;
}

}  // namespace

ValueNode* NewDoubleNode(Arena* arena, double value) {
  return NewAssigned(arena, [&](ValueNode* node) { return AssignDouble(arena, node, value); });
}

ValueNode* NewIntegerNode(Arena* arena, std::int64_t value) {
  return NewAssigned(arena, [&](ValueNode* node) { return AssignInteger(arena, node, value); });
}

ValueNode* NewBoolNode(Arena* arena, std::int32_t flag) {
  ValueNode* node = NewBareNode(arena, kBoolean);
  if (node) node->value.flag = flag != 0;
  return node;
}

ValueNode* NewStringNode(Arena* arena, std::u16string_view text) {
  return NewAssigned(arena, [&](ValueNode* node) { return AssignString(arena, node, text); });
}

ValueNode* CopySubtree(Arena* arena, const ValueNode* node) {
  ValueNode* copy = CopyShallow(arena, node);
  if (!copy || !ChildCount(node)) return copy;
  PodStack<CopyStep> steps;
  if (!steps.Push({node, copy}) || !CopyChildren(arena, steps)) {
    FreeSubtree(arena, copy);
    return nullptr;
  }
  return copy;
}

void ClearValue(Arena* arena, ValueNode* node) {
  ValueNode* stack = nullptr;
  ReleaseValue(arena, node, &stack);
  DrainStack(arena, stack);
  // A number is written as its text: one left without it would be written as nothing, which
  // no parser reads back. It becomes null, which reads as the cleared number did (0, "").
  if (Kind(node) == kDouble || Kind(node) == kInteger) SetKind(node, kNull);
}

void FreeSubtree(Arena* arena, ValueNode* node) {
  if (!node) return;
  SetParent(node, nullptr);
  DrainStack(arena, node);
}

bool ToObject(Arena* arena, ValueNode* node, std::int32_t bucketCount) {
  ClearValue(arena, node);
  MemberTable* table = NewTable(arena, bucketCount);
  if (!table) return false;
  node->value.table = table;
  SetKind(node, kObject);
  return true;
}

bool ToArray(Arena* arena, ValueNode* node, std::int32_t capacity) {
  ClearValue(arena, node);
  NodeList* list = NewList(arena, capacity);
  if (!list) return false;
  node->value.list = list;
  SetKind(node, kArray);
  return true;
}

bool AssignDouble(Arena* arena, ValueNode* node, double value) {
  // NaN and the infinities have no JSON form: refused, the node as it was, so that no write
  // holds a text the parser cannot read (printf's nan, inf).
  if (!std::isfinite(value)) return false;
  ClearValue(arena, node);
  char* text = NewNumberText(arena, FormatDouble(value), &value);
  if (!text) return false;
  SetKind(node, kDouble);
  node->value.number = text;
  return true;
}

bool AssignInteger(Arena* arena, ValueNode* node, std::int64_t value) {
  ClearValue(arena, node);
  if (!StoreNumberLiteral(arena, node, FormatInt64(value))) return false;
  SetKind(node, kInteger);
  return true;
}

bool AssignBool(Arena* arena, ValueNode* node, std::int32_t flag) {
  ClearValue(arena, node);
  SetKind(node, kBoolean);
  node->value.flag = flag != 0;
  return true;
}

bool AssignString(Arena* arena, ValueNode* node, std::u16string_view text) {
  ClearValue(arena, node);
  return StoreString(arena, node, text);
}

void AssignNull(Arena* arena, ValueNode* node) {
  ClearValue(arena, node);
  SetKind(node, kNull);
}

// node, its value cleared, takes the kind and value of donor, a detached node whose shell is
// freed then. node keeps its key and place.
void TakeValue(Arena* arena, ValueNode* node, ValueNode* donor) {
  SetKind(node, Kind(donor));
  node->value = donor->value;
  // A lazy value has no child nodes to point at node.
  if (const NodeList* children = HasCells(node) || IsLazy(node) ? nullptr : ChildList(node)) {
    for (std::int32_t i = 0; i < children->count; ++i) SetParent(Items(children)[i], node);
  }
  donor->value.bits = 0;
  SetKind(donor, kNull);
  FreeSubtree(arena, donor);
}

bool AssignCopy(Arena* arena, ValueNode* node, const ValueNode* source) {
  // Copy first: the source may lie inside the node's own subtree.
  ValueNode* copy = CopySubtree(arena, source);
  if (!copy) return false;
  ClearValue(arena, node);
  TakeValue(arena, node, copy);
  return true;
}

bool EnsureObject(Arena* arena, ValueNode* object) {
  if (Kind(object) != kObject) return ToObject(arena, object, 0);
  if (IsLazy(object)) return Unfold(object);
  if (!object->value.table) return (object->value.table = NewTable(arena, 0)) != nullptr;
  return true;
}

namespace {

// Gives an array with a fixed list a growable one of the same size and items.
bool MakeGrowable(Arena* arena, ValueNode* array) {
  NodeList* fixed = array->value.list;
  auto* list = static_cast<NodeList*>(arena->Allocate(sizeof(NodeList)));
  if (!list || !InitExactList(arena, list, fixed->count)) {
    arena->Free(list, sizeof(NodeList));
    return false;
  }
  CopyItems(list->items, Items(fixed), static_cast<std::size_t>(fixed->count));
  list->count = fixed->count;
  FreeList(arena, fixed);
  array->value.list = list;
  return true;
}

}  // namespace

bool EnsureArray(Arena* arena, ValueNode* array) {
  if (Kind(array) != kArray) return ToArray(arena, array, 0);
  if (IsLazy(array) && !Unfold(array)) return false;
  if (HasCells(array)) return SpreadCells(arena, array);
  if (array->value.list && IsFixed(array->value.list)) return MakeGrowable(arena, array);
  if (!array->value.list || array->value.list == SharedEmptyList()) {
    return (array->value.list = NewList(arena, 0)) != nullptr;
  }
  return true;
}

}  // namespace kestrave::json::detail
