// Lazy containers: a container's children made nodes from the tape, one level at a time, in the
// forms the lenient parser gives them; and the tape freed with its last lazy node.
#include "json/tape.h"

#include <bit>
#include <cstring>

namespace kestrave::json::detail {

namespace {

// Slots of a tape's key cache: a power of two by the size of the tape, 16 to 256.
std::uint32_t KeySlots(const Tape* tape) {
  const std::uint32_t wanted = std::bit_ceil(tape->cellCount / 4 | 16);
  return wanted < 256 ? wanted : 256;
}

void Dereference(Tape* tape) {
  if (--tape->references > 0) return;
  Arena* arena = tape->arena;
  if (tape->keys) {
    const std::uint32_t slots = KeySlots(tape);
    for (std::uint32_t k = 0; k < slots; ++k) FreeKey(arena, tape->keys[k]);
    arena->Free(tape->keys, slots * sizeof(const char16_t*));
  }
  arena->Free(const_cast<char16_t*>(tape->texts), tape->textBytes);
  arena->Free(tape, tape->bytes);
}

// The slot of a key in the cache: a short key's by its cell's words, a longer one's by its hash.
std::uint32_t KeySlot(const TapeCell* cell, std::int32_t hash, std::uint32_t slots) {
  std::uint64_t print =
      cell->head & kInlineText
          ? cell->head * 0x9E3779B97F4A7C15ull ^ cell->body * 0xC2B2AE3D27D4EB4Full
          : static_cast<std::uint32_t>(hash) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint32_t>(print >> 40) & (slots - 1);
}

// The key text of a member's key cell with a use for the member. A member of a small object
// (objects of one shape are mostly small) takes the cache's text when it holds the key, else a
// new shared key put into the cache (the key it replaces keeps its members' uses); a member of
// a larger one, whose keys mostly differ, gets a key of its own.
const char16_t* MemberKey(Arena* arena, Tape* tape, const TapeCell* cell, std::uint32_t slots) {
  const std::u16string_view units = CellText(cell, tape->texts);
  const bool inlined = (cell->head & kInlineText) != 0;
  std::int32_t hash = inlined && slots ? 0 : HashKey(units.data(), units.size());
  if (!slots) return NewKey(arena, units.data(), units.size(), hash, false);
  const char16_t*& cached = tape->keys[KeySlot(cell, hash, slots)];
  if (!cached || TextLength(cached) != units.size() ||
      std::memcmp(cached, units.data(), units.size() * sizeof(char16_t)) != 0) {
    if (inlined) hash = HashKey(units.data(), units.size());
    const char16_t* key = NewKey(arena, units.data(), units.size(), hash, true);
    if (!key) return nullptr;
    FreeKey(arena, cached);
    cached = key;
  }
  ShareKey(cached);
  return cached;
}

// The slots of the key cache for an object of count members (made if need be), or 0 when its
// keys are not shared.
std::uint32_t CacheFor(Arena* arena, Tape* tape, std::int32_t count) {
  if (count > kSmallObject) return 0;
  const std::uint32_t slots = KeySlots(tape);
  if (!tape->keys) {
    tape->keys = static_cast<const char16_t**>(arena->Allocate(slots * sizeof(const char16_t*)));
  }
  return tape->keys ? slots : 0;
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

// The members of an object cell into the object, a table of their count made first. The tape's
// keys are known to differ (the strict reader refuses a repeated one), so none is looked up.
bool UnfoldMembers(Arena* arena, Tape* tape, ValueNode* object, const TapeCell* container) {
  const auto count = static_cast<std::int32_t>(ContainerCount(container));
  MemberTable* table = NewSizedTable(arena, count);
  if (!table) return false;
  object->value.table = table;
  const std::uint32_t slots = CacheFor(arena, tape, count);
  const TapeCell* at = container + 1;
  for (std::int32_t k = 0; k < count; ++k) {
    const char16_t* key = MemberKey(arena, tape, at++, slots);
    ValueNode* node = key ? NodeOfCell(arena, tape, at) : nullptr;
    if (!node) {
      FreeKey(arena, key);
      return false;
    }
    node->key = key;
    AppendNewMember(table, object, node);
    at += CellSpan(at);
  }
  return true;
}

bool AllPackedNumbers(const TapeCell* at, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k, at += CellSpan(at)) {
    if (CellKind(at) < kDouble || CellKind(at) > kInteger || !(at->head & kInlineText)) {
      return false;
    }
  }
  return true;
}

// The elements of an array cell into the array: its packed numbers as cells when they are all it
// holds (and not too many), else nodes in a fixed list of their count.
bool UnfoldElements(Arena* arena, Tape* tape, ValueNode* array, const TapeCell* container) {
  const std::uint32_t count = ContainerCount(container);
  const TapeCell* at = container + 1;
  if (count <= static_cast<std::uint32_t>(kMaxCells) && AllPackedNumbers(at, count)) {
    if (std::uint64_t* cells = NewCells(arena, array, static_cast<std::int32_t>(count))) {
      for (std::uint32_t k = 0; k < count; ++k) cells[k] = at[k].body;
      return true;
    }
  }
  NodeList* list = NewFixedList(arena, static_cast<std::int32_t>(count));
  if (!list) return false;
  array->value.list = list;
  for (std::uint32_t k = 0; k < count; ++k, at += CellSpan(at)) {
    ValueNode* node = NodeOfCell(arena, tape, at);
    if (!node) return false;
    PlaceItem(list, array, node);
  }
  return true;
}

}  // namespace

bool Unfold(ValueNode* node) {
  const TapeCell* cell = LazyCell(node);
  Tape* tape = TapeOf(cell);
  Arena* arena = tape->arena;
  node->value.bits = 0;
  const bool ok = Kind(node) == kObject ? UnfoldMembers(arena, tape, node, cell)
                                        : UnfoldElements(arena, tape, node, cell);
  if (!ok) {
    // What was made goes; the container stays lazy (it still holds its reference).
    ClearValue(arena, node);
    MakeLazy(node, cell);
    return false;
  }
  Dereference(tape);
  return true;
}

void ReleaseLazy(ValueNode* node) {
  Dereference(TapeOf(LazyCell(node)));
  node->value.bits = 0;
}

}  // namespace kestrave::json::detail
