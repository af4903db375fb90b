// Node lists: the elements of an array and the order list of an object, and the adoption of
// an array's parsed elements.
#include "json/copy.h"
#include "json/tape.h"
#include "json/tree.h"

namespace kestrave::json::detail {

namespace {

// Stores the children of arrays and the member order of objects, in blocks taken from an Arena. A
// growable list keeps its slots in a separate block, a fixed list keeps header and slots in one
// block, and an array whose elements are all plain cells can hold just a packed block of them.
// AdoptElements picks the form for parsed elements, and ChildList turns cells into nodes once a
// caller needs them. Blocks go back to the arena with the size they were allocated with, so
// capacity must stay true to the block until it is freed.
constexpr std::int32_t kDefaultCapacity = 8;

}  // namespace

// A list of exactly capacity slots (none for 0).
bool InitExactList(Arena* arena, NodeList* list, std::int32_t capacity) {
  list->capacity = capacity;
  list->count = 0;
  // Capacity 0 returns before items is written; the first growth then makes one slot.
  if (capacity == 0) return true;
  list->items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  return list->items != nullptr;
}

bool InitList(Arena* arena, NodeList* list, std::int32_t capacity) {
  // Zero and negative capacities mean the default here, unlike in InitExactList, where 0 means no
  // slots.
  if (capacity <= 0) capacity = kDefaultCapacity;
  list->items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  if (!list->items) return false;
  list->capacity = capacity;
  list->count = 0;
  return true;
}

bool GrowList(Arena* arena, NodeList* list) {
  if (IsFixed(list)) return false;  // its owner makes it growable first
  if (list->count < list->capacity) return true;
  // Capacities run 8, 17, 35; the added one lets a list of capacity 0 grow too.
  std::int32_t capacity = list->capacity * 2 + 1;
  auto* items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  if (!items) return false;
  CopyItems(items, list->items, static_cast<std::size_t>(list->count));
  // The old block goes only after the copy, so a failed allocation above leaves the list as it
  // was.
  arena->Free(list->items, sizeof(ValueNode*) * list->capacity);
  list->items = items;
  list->capacity = capacity;
  return true;
}

void FreeListItems(Arena* arena, NodeList* list) {
  arena->Free(list->items, sizeof(ValueNode*) * list->capacity);
  // count and capacity keep their old values, so the list must be freed or set up again before
  // further use.
  list->items = nullptr;
}

NodeList* NewList(Arena* arena, std::int32_t capacity) {
  auto* list = static_cast<NodeList*>(arena->Allocate(sizeof(NodeList)));
  if (!list) return nullptr;
  if (!InitList(arena, list, capacity)) {
    arena->Free(list, sizeof(NodeList));
    return nullptr;
  }
  return list;
}

NodeList* NewFixedList(Arena* arena, std::int32_t slots) {
  auto* list = static_cast<NodeList*>(arena->AllocateRaw(FixedBytes(slots)));
  if (!list) return nullptr;
  list->count = 0;
  // The complement keeps the capacity negative even without slots: 3 slots give -4 and 0 slots
  // give -1.
  list->capacity = ~slots;
  return list;
}

// Frees the storage of the list only; the nodes in it are the caller's to free first, as
// SpreadCells does.
void FreeList(Arena* arena, NodeList* list) {
  if (IsFixed(list)) {
    arena->Free(list, FixedBytes(FixedSlots(list)));
    return;
  }
  FreeListItems(arena, list);
  arena->Free(list, sizeof(NodeList));
}

// Compares addresses, not values. The -1 for a missing node is a position that DeleteItem turns
// down.
std::int32_t IndexInList(const NodeList* list, const ValueNode* node) {
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (Items(list)[i] == node) return i;
  }
  return -1;
}

// Each call returns the same static list, so it must not be appended to or freed.
NodeList* SharedEmptyList() {
  static NodeList empty{0, 0, nullptr};
  return &empty;
}

bool AppendItem(Arena* arena, ValueNode* array, ValueNode* node) {
  if (!EnsureArray(arena, array)) return false;
  // Read after EnsureArray, which has to leave a growable list here: GrowList refuses a fixed one.
  NodeList* list = array->value.list;
  if (!GrowList(arena, list)) return false;
  SetParent(node, array);
  node->link.next = nullptr;
  list->items[list->count++] = node;
  return true;
}

std::int32_t InsertItem(Arena* arena, NodeList* list, std::int32_t position, ValueNode* node) {
  // A position equal to count appends. The range is tested first, so a bad position allocates
  // nothing. Parent and link of the node are left to the caller.
  if (position < 0 || position > list->count || !GrowList(arena, list)) return -1;
  MoveItems(list->items + position + 1, list->items + position,
            static_cast<std::size_t>(list->count - position));
  list->items[position] = node;
  ++list->count;
  return position;
}

bool DeleteItem(NodeList* list, std::int32_t position) {
  if (position < 0 || position >= list->count) return false;
  ValueNode** items = Items(list);
  MoveItems(items + position, items + position + 1,
            static_cast<std::size_t>(list->count - position - 1));
  // With 5 items and position 1, three items move down and slot 4 is cleared. The node itself is
  // not freed.
  items[--list->count] = nullptr;
  return true;
}

std::uint64_t* NewCells(Arena* arena, ValueNode* array, std::int32_t count) {
  auto* cells = static_cast<std::uint64_t*>(arena->AllocateRaw(CellBytes(count)));
  if (!cells) return nullptr;
  auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cells));
  if (address & ~kCellsAddress) {  // an address beyond 48 bits: the array keeps nodes
    arena->Free(cells, CellBytes(count));
    return nullptr;
  }
  // One word holds the address, the count above it and a set low bit as the mark of cells. The
  // count must fit its bits, and the caller must fill the cells, whose contents are not set here.
  array->value.bits = address | std::uint64_t(count) << kCellCountShift | 1;
  return cells;
}

namespace {

bool AllCells(const PendingChild* children, std::int32_t count) {
  if (count > kMaxCells) return false;
  for (std::int32_t k = 0; k < count; ++k) {
    if (children[k].node) return false;
  }
  // An empty array is not stored as cells; AdoptElements gives it a fixed list of 0 slots.
  return count > 0;
}

// The cells of children into a fresh array: one block of the exact size.
bool AdoptCells(Arena* arena, ValueNode* array, PendingChild* children, std::int32_t count) {
  std::uint64_t* cells = NewCells(arena, array, count);
  if (!cells) return false;
  for (std::int32_t k = 0; k < count; ++k) cells[k] = children[k].cell;
  return true;
}

// The node of a pending child, made for a cell; nullptr when memory runs out.
ValueNode* PendingNode(Arena* arena, const PendingChild& child) {
  return child.node ? child.node : NewPackedNode(arena, child.cell);
}

}  // namespace

bool SpreadCells(Arena* arena, ValueNode* array) {
  std::uint64_t* cells = CellsOf(array);
  std::int32_t count = CellCount(array);
  auto* list = static_cast<NodeList*>(arena->Allocate(sizeof(NodeList)));
  if (!list || !InitExactList(arena, list, count)) {
    // The array still holds its cells on each failure path, because its value is replaced only at
    // the end.
    arena->Free(list, sizeof(NodeList));
    return false;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    ValueNode* node = NewPackedNode(arena, cells[k]);
    if (!node) {
      // count covers just the nodes made so far, so a partial list is undone exactly.
      for (std::int32_t j = 0; j < list->count; ++j) FreeSubtree(arena, list->items[j]);
      FreeList(arena, list);
      return false;
    }
    SetParent(node, array);
    node->link.next = nullptr;
    list->items[list->count++] = node;
  }
  arena->Free(cells, CellBytes(count));
  array->value.list = list;
  return true;
}

bool AdoptElements(Arena* arena, ValueNode* array, PendingChild* children, std::int32_t count) {
  // When the cells can't be allocated or addressed, the array is still untouched and falls through
  // to a fixed list.
  if (!array->value.list && AllCells(children, count) &&
      AdoptCells(arena, array, children, count)) {
    return true;
  }
  if (!array->value.list) {  // a fresh array: a fixed list of the exact size
    NodeList* list = NewFixedList(arena, count);
    if (!list) return false;
    array->value.list = list;
    for (std::int32_t k = 0; k < count; ++k) {
      ValueNode* node = PendingNode(arena, children[k]);
      if (!node) return false;
      PlaceItem(list, array, node);
      // Clearing the entry marks the node as taken; after a failure, entries that still hold a
      // node are not in the array.
      children[k].node = nullptr;
    }
    return true;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    ValueNode* node = PendingNode(arena, children[k]);
    if (!node || !AppendItem(arena, array, node)) {
      // Frees only a node made here from a cell; one that came with the child stays with the
      // caller.
      if (node != children[k].node) FreeSubtree(arena, node);
      return false;
    }
    children[k].node = nullptr;
  }
  return true;
}

const NodeList* ChildList(const ValueNode* node) {
  // Despite the const parameter, this may unfold the node or replace its cells. Null means failure
  // as well as no list. Adding a member can replace a compact table, so don't keep an object's
  // list across changes.
  if (IsLazy(node) && !Unfold(const_cast<ValueNode*>(node))) return nullptr;
  if (Kind(node) == kArray) {
    // Reading an element as a node makes nodes of the cells: the tree keeps its meaning.
    if (HasCells(node) && !SpreadCells(ArenaOf(node), const_cast<ValueNode*>(node))) {
      return nullptr;
    }
    return node->value.list;
  }
  if (Kind(node) == kObject && node->value.table) return &node->value.table->order;
  return nullptr;
}

std::int32_t ChildCount(const ValueNode* node) {
  // Lazy nodes and cells are counted from their packed form, without making nodes. Both tests must
  // precede the use of value.list, which is no list pointer in those states.
  if (IsLazy(node)) return static_cast<std::int32_t>(ContainerCount(LazyCell(node)));
  if (HasCells(node)) return CellCount(node);
  if (Kind(node) == kArray) return node->value.list ? node->value.list->count : 0;
  if (Kind(node) == kObject && node->value.table) return node->value.table->order.count;
  return 0;
}

}  // namespace kestrave::json::detail
