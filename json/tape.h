// The read form of a parsed document: its values in document order in 16-byte cells (the
// tape), longer texts in one text area behind them. The parsed root, and every container
// nobody has needed as nodes yet, is a lazy node: an array or object node whose value holds the
// address of its container cell with bit 1 set (lists and tables are 8-aligned, cells of
// numbers use bit 0). The first time anything needs its children as nodes, the container is
// unfolded, one level: its children become nodes (the form of the rest of the library), those
// that are containers lazy nodes again. Writing, counting and freeing read the tape as it is.
//
// Cells, by the kind in the low three bits of head:
// - container: count of children (members of an object) in head's top 32 bits; body holds the
//   cells the container spans, itself included (low 32 bits), and its own place on the tape
//   (top 32 bits), by which it finds the tape. An object's children are a key cell and its value
//   each, in order; a key cell is a string cell.
// - string: bit 3 set for a text of up to seven units kept in the cell (bits 4 to 6 its length,
//   the units from byte 2 on); else the length in head's top 32 bits and the place of its units
//   in the text area in body.
// - double, integer: bit 3 set for a literal packed in body; else its units in the text area,
//   as a string's.
// - boolean: the flag in bit 8. null: nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/tree.h"

namespace kestrave::json::detail {

struct TapeCell {
  std::uint64_t head;
  std::uint64_t body;
};
static_assert(sizeof(TapeCell) == 16);

// The block of a tape: this header and the cells; the text area is a block of its own. Both
// belong to the tree's arena (which frees them with the tree, without a walk); the tape counts
// the lazy nodes that refer into it, and the last one released frees it, so a document parsed
// into again keeps only its present tape. Keys of the objects unfolded are shared keys, through
// a cache of the tape (made at the first object unfolded, freed with the tape), so the members of
// many objects of one shape share their key texts as the parser's nodes do.
struct alignas(8) Tape {
  Arena* arena;
  std::int32_t references;
  std::uint32_t cellCount;
  std::size_t bytes;      // of the block of header and cells
  const char16_t* texts;  // nullptr when the tape has no texts outside its cells
  std::size_t textBytes;
  const char16_t** keys;  // the key cache (KeySlots slots, each holding a use), or nullptr
};

inline constexpr std::uint64_t kInlineText = 8;  // in head: text or literal inside the cell
inline constexpr std::int32_t kInlineUnits = 7;

inline TapeCell* TapeCells(Tape* tape) { return reinterpret_cast<TapeCell*>(tape + 1); }
inline std::int32_t CellKind(const TapeCell* cell) {
  return static_cast<std::int32_t>(cell->head & 7);
}
inline std::uint32_t ContainerCount(const TapeCell* cell) {
  return static_cast<std::uint32_t>(cell->head >> 32);
}
// The cells a value spans, itself included.
inline std::uint32_t CellSpan(const TapeCell* cell) {
  return CellKind(cell) >= kArray ? static_cast<std::uint32_t>(cell->body) : 1;
}
inline Tape* TapeOf(const TapeCell* container) {
  const TapeCell* first = container - (container->body >> 32);
  return const_cast<Tape*>(reinterpret_cast<const Tape*>(first) - 1);
}

// A string or text number cell's units (an inline text's units lie in the cell).
inline std::u16string_view CellText(const TapeCell* cell, const char16_t* texts) {
  if (cell->head & kInlineText) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(cell) + 1,
                               static_cast<std::size_t>(cell->head >> 4 & 7));
  }
  return std::u16string_view(texts + cell->body, static_cast<std::size_t>(cell->head >> 32));
}

inline const TapeCell* LazyCell(const ValueNode* node) {
  return reinterpret_cast<const TapeCell*>(static_cast<std::uintptr_t>(node->value.bits & ~3ull));
}
inline void MakeLazy(ValueNode* node, const TapeCell* cell) {
  node->value.bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cell)) | 2;
}

// The member table of an object node, unfolded first when it is lazy; nullptr when it has none
// (or memory runs out for it).
inline MemberTable* TableOf(const ValueNode* object) {
  if (IsLazy(object) && !Unfold(const_cast<ValueNode*>(object))) return nullptr;
  return object->value.table;
}

// Objects of up to this many members share their keys through the tape's cache when unfolded,
// and a path's last step into one reads the member's cell without unfolding it.
inline constexpr std::int32_t kSmallObject = 16;

// The value cell of an object cell's member under key, or nullptr.
inline const TapeCell* MemberCell(const TapeCell* object, std::u16string_view key) {
  const char16_t* texts = TapeOf(object)->texts;
  const TapeCell* at = object + 1;
  for (std::uint32_t k = ContainerCount(object); k > 0; --k) {
    if (CellText(at, texts) == key) return at + 1;
    at += 1 + CellSpan(at + 1);
  }
  return nullptr;
}

// Orders the members of a lazy object by compare of their keys (reversed when descending), as
// the sort of its nodes would, the object staying lazy; false when memory runs out for it.
bool SortLazyMembers(ValueNode* object, int (*compare)(const char16_t*, const char16_t*),
                     bool descending);

// Drops a lazy node's reference to its tape (freed with the last one); the node keeps no value.
void ReleaseLazy(ValueNode* node);

}  // namespace kestrave::json::detail
