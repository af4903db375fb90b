// Lazy containers: a container's children made nodes from the tape, one level at a time, in the
// forms the lenient parser gives them; and the tape freed with its last lazy node.
#include "json/tape.h"

#include <cstdlib>

namespace kestrave::json::detail {

namespace {

void Dereference(Tape* tape) {
  if (--tape->references > 0) return;
  tape->arena->Free(const_cast<char16_t*>(tape->texts), tape->textBytes);
  tape->arena->Free(tape, tape->bytes);
}

// A container without children, as the parser closes one: an array shares the empty list, an
// object gets a table of no members.
bool MakeEmpty(Arena* arena, ValueNode* node) {
  if (Kind(node) == kArray) {
    node->value.list = SharedEmptyList();
    return true;
  }
  return AdoptChildren(arena, node, nullptr, 0);
}

bool FillFromCell(Arena* arena, Tape* tape, ValueNode* node, const TapeCell* cell) {
  switch (CellKind(cell)) {
    case kBoolean:
      node->value.flag = static_cast<std::int32_t>(cell->head >> 8 & 1);
      return true;
    case kString:
      return StoreString(arena, node, CellText(cell, tape->texts));
    case kDouble:
    case kInteger: {
      if (cell->head & kInlineText) {
        node->value.bits = cell->body;
        return true;
      }
      std::u16string_view units = CellText(cell, tape->texts);
      char* number = NewNumberBlock(arena, units.size());
      if (!number) return false;
      for (std::size_t k = 0; k < units.size(); ++k) number[k] = static_cast<char>(units[k]);
      node->value.number = number;
      return true;
    }
    case kArray:
    case kObject:
      if (ContainerCount(cell) == 0) return MakeEmpty(arena, node);
      MakeLazy(node, cell);
      ++tape->references;
      return true;
    default:
      return true;
  }
}

// A detached node of the cell's value: a container is a lazy node.
ValueNode* NodeOfCell(Arena* arena, Tape* tape, const TapeCell* cell) {
  auto* node = static_cast<ValueNode*>(arena->AllocateRaw(sizeof(ValueNode)));
  if (!node) return nullptr;
  node->key = nullptr;
  node->parentAndKind = static_cast<std::uintptr_t>(CellKind(cell));
  node->link.arena = arena;
  node->value.bits = 0;
  if (!FillFromCell(arena, tape, node, cell)) {
    arena->Free(node, sizeof(ValueNode));
    return nullptr;
  }
  return node;
}

// The children of a container cell, as the parser hands them to their container: an array's
// packed numbers as cells, the others as nodes, a member with its key.
bool PendingChildren(Arena* arena, Tape* tape, const TapeCell* container, bool object,
                     PendingChild* children, std::uint32_t* made) {
  const std::uint32_t count = ContainerCount(container);
  const TapeCell* at = container + 1;
  for (std::uint32_t k = 0; k < count; ++k) {
    PendingChild child{nullptr, {}};
    if (object) {
      std::u16string_view key = CellText(at++, tape->texts);
      child.key = KeyRef{key.data(), static_cast<std::uint32_t>(key.size()),
                         HashKey(key.data(), key.size()), nullptr};
    }
    if (!object && CellKind(at) <= kInteger && CellKind(at) >= kDouble &&
        (at->head & kInlineText)) {
      child.cell = at->body;
    } else if (!(child.node = NodeOfCell(arena, tape, at))) {
      return false;
    }
    children[(*made)++] = child;
    at += CellSpan(at);
  }
  return true;
}

}  // namespace

bool Unfold(ValueNode* node) {
  const TapeCell* cell = LazyCell(node);
  Tape* tape = TapeOf(cell);
  Arena* arena = tape->arena;
  // Most containers are small: their children wait here, not in a block of the heap.
  PendingChild few[16];
  const std::uint32_t count = ContainerCount(cell);
  PendingChild* children = few;
  if (count > 16 &&
      !(children = static_cast<PendingChild*>(std::malloc(count * sizeof(PendingChild))))) {
    return false;
  }
  std::uint32_t made = 0;
  bool ok = PendingChildren(arena, tape, cell, Kind(node) == kObject, children, &made);
  node->value.bits = 0;
  ok = ok && AdoptChildren(arena, node, children, static_cast<std::int32_t>(made));
  if (!ok) {
    // What was made goes; the container stays lazy (it still holds its reference).
    for (std::uint32_t k = 0; k < made; ++k) FreeSubtree(arena, children[k].node);
    ClearValue(arena, node);
    MakeLazy(node, cell);
  } else {
    Dereference(tape);
  }
  if (children != few) std::free(children);
  return ok;
}

void ReleaseLazy(ValueNode* node) {
  Dereference(TapeOf(LazyCell(node)));
  node->value.bits = 0;
}

}  // namespace kestrave::json::detail
