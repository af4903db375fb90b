// Sorting the members of a lazy object by their keys on its tape: the members' cells are put in
// the order of their keys, so the object stays lazy and no member becomes a node for the sort.
// No node refers to the cells of a lazy object's members, so moving them keeps every handle.
#include <cstdlib>
#include <cstring>

#include "json/sort.h"
#include "json/tape.h"

namespace kestrave::json::detail {

namespace {

// The cells of the member at, its key and its value.
std::uint32_t MemberSpan(const TapeCell* at) { return 1 + CellSpan(at + 1); }

// A key shorter than seven units is read in its cell, whose units beyond it are zero; a longer
// one is copied ended by a NUL, behind the place of its member's first cell (two units).
bool KeyInCell(const TapeCell* key) {
  return (key->head & kInlineText) && (key->head >> 4 & 7) < kInlineUnits;
}
std::size_t KeyRoom(const TapeCell* key) {
  if (KeyInCell(key)) return 0;
  return 3 + (key->head & kInlineText ? kInlineUnits : key->head >> 32);
}

// The key at key as the comparison reads it, copied into its room at text if need be.
const char16_t* PutKey(char16_t* text, const TapeCell* key, std::uint32_t place,
                       const char16_t* texts) {
  const std::u16string_view units = CellText(key, texts);
  if (KeyInCell(key)) return units.data();
  std::memcpy(text, &place, sizeof place);
  std::memcpy(text + 2, units.data(), units.size() * sizeof(char16_t));
  text[2 + units.size()] = 0;
  return text + 2;
}

// The place of the member whose key PutKey gave, from the first member's cell.
std::uint32_t PlaceOfKey(const char16_t* key, const TapeCell* first, std::uint32_t cells) {
  const auto at = reinterpret_cast<std::uintptr_t>(key);
  const auto start = reinterpret_cast<std::uintptr_t>(first);
  if (at - start < cells * sizeof(TapeCell)) {
    return static_cast<std::uint32_t>((at - start) / sizeof(TapeCell));
  }
  std::uint32_t place;
  std::memcpy(&place, key - 2, sizeof place);
  return place;
}

// The member cells, moved by delta places, with the own place of every container among them
// moved alike.
void MoveMember(TapeCell* to, const TapeCell* from, std::uint32_t cells, std::uint32_t delta) {
  for (std::uint32_t k = 0; k < cells; ++k) {
    to[k] = from[k];
    if (CellKind(&to[k]) < kArray) continue;
    const auto place = static_cast<std::uint32_t>(to[k].body >> 32) + delta;
    to[k].body = (to[k].body & 0xFFFFFFFFu) | std::uint64_t{place} << 32;
  }
}

// The members in the order of keys, through a copy of their cells.
void MoveThroughCopy(TapeCell* first, const char16_t* const* keys, std::uint32_t count,
                     std::uint32_t cells, TapeCell* copy) {
  std::uint32_t to = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t place = PlaceOfKey(keys[k], first, cells);
    const std::uint32_t span = MemberSpan(first + place);
    MoveMember(copy + to, first + place, span, to - place);
    to += span;
  }
  std::memcpy(first, copy, cells * sizeof(TapeCell));
}

// Members of two cells each (a key and a value without children) put in the order of keys in
// place, a cycle of the permutation at a time; from is room for count indexes.
void PermutePairs(TapeCell* first, const char16_t* const* keys, std::uint32_t count,
                  std::uint32_t* from) {
  for (std::uint32_t k = 0; k < count; ++k) from[k] = PlaceOfKey(keys[k], first, 2 * count) / 2;
  for (std::uint32_t start = 0; start < count; ++start) {
    if (from[start] == start) continue;
    const TapeCell held[2] = {first[2 * start], first[2 * start + 1]};
    for (std::uint32_t to = start;;) {
      const std::uint32_t source = from[to];
      from[to] = to;
      if (source == start) {
        MoveMember(first + 2 * to, held, 2, 2 * (to - start));
        break;
      }
      MoveMember(first + 2 * to, first + 2 * source, 2, 2 * (to - source));
      to = source;
    }
  }
}

}  // namespace

bool SortLazyMembers(ValueNode* object, int (*compare)(const char16_t*, const char16_t*),
                     bool descending) {
  auto* container = const_cast<TapeCell*>(LazyCell(object));
  const char16_t* texts = TapeOf(container)->texts;
  const std::uint32_t count = ContainerCount(container);
  const std::uint32_t cells = CellSpan(container) - 1;
  TapeCell* first = container + 1;
  std::size_t units = 0;
  const TapeCell* at = first;
  for (std::uint32_t k = 0; k < count; ++k, at += MemberSpan(at)) units += KeyRoom(at);
  // One block: a copy of the cells (unless the members are pairs, moved in place), the keys to
  // sort, room for an index each, the keys' texts.
  const bool pairs = cells == 2 * count;
  const std::size_t copied = pairs ? 0 : cells;
  const std::size_t bytes = copied * sizeof(TapeCell) +
                            count * (sizeof(const char16_t*) + sizeof(std::uint32_t)) +
                            units * sizeof(char16_t);
  auto* block = static_cast<TapeCell*>(std::malloc(bytes));
  if (!block) return false;
  auto** keys = reinterpret_cast<const char16_t**>(block + copied);
  auto* indexes = reinterpret_cast<std::uint32_t*>(keys + count);
  auto* text = reinterpret_cast<char16_t*>(indexes + count);
  at = first;
  for (std::uint32_t k = 0; k < count; ++k, at += MemberSpan(at)) {
    keys[k] = PutKey(text, at, static_cast<std::uint32_t>(at - first), texts);
    text += KeyRoom(at);
  }
  auto order = [&](const char16_t* a, const char16_t* b) {
    return descending ? compare(b, a) : compare(a, b);
  };
  NodeSorter<decltype(order), const char16_t*> sorter(keys, static_cast<std::int32_t>(count),
                                                      order);
  sorter.Sort(0, static_cast<std::int32_t>(count) - 1);
  if (pairs) {
    PermutePairs(first, keys, count, indexes);
  } else {
    MoveThroughCopy(first, keys, count, cells, block);
  }
  std::free(block);
  return true;
}

}  // namespace kestrave::json::detail
