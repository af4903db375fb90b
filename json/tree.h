// The node tree: nodes, member tables, node lists, the texts they own and the operations the
// parser, the path access and the writer are built from. None of these takes a lock; the public
// operation that calls them holds its handle's lock. A parsed container may still be lazy (its
// children cells of the document's tape, tape.h): whatever reads an object's table or an array's
// list goes through ChildList, TableOf, EnsureObject or EnsureArray, which unfold it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "json/arena.h"
#include "json/json.h"
#include "json/number.h"

namespace kestrave::json {

struct MemberTable;
struct NodeList;

namespace detail {

// Header in front of every text block (keys, strings, number texts).
struct TextHead {
  std::uint32_t length : 30;  // code units (UTF-16) or bytes (number texts), without the NUL
  std::uint32_t flags : 2;    // kSharedKey, kHasValue
};
static_assert(sizeof(TextHead) == 4);
inline constexpr std::size_t kMaxTextLength = (std::size_t{1} << 30) - 1;
inline constexpr std::uint32_t kSharedKey = 1;  // a key interned by the parser, counted
inline constexpr std::uint32_t kHasValue = 2;   // a number text followed by its binary value

}  // namespace detail

// A list of node pointers. A growable list keeps its items in a block of its own. A fixed list
// (the exact-size list the parser gives an array, the order of a compact table) keeps them right
// behind its count and its number of slots, stored inverted (~slots, always negative), and has
// no items field: items are read through Items(). A fixed array list becomes a growable one
// before it grows (EnsureArray).
struct NodeList {
  std::int32_t count;
  std::int32_t capacity;  // slots of a growable list; ~slots of a fixed one
  ValueNode** items;      // growable lists only
};

namespace detail {
inline constexpr std::size_t kFixedHead = 2 * sizeof(std::int32_t);
}  // namespace detail

inline bool IsFixed(const NodeList* list) { return list->capacity < 0; }
inline std::int32_t FixedSlots(const NodeList* list) { return ~list->capacity; }
inline ValueNode** Items(NodeList* list) {
  return IsFixed(list)
             ? reinterpret_cast<ValueNode**>(reinterpret_cast<char*>(list) + detail::kFixedHead)
             : list->items;
}
inline ValueNode* const* Items(const NodeList* list) { return Items(const_cast<NodeList*>(list)); }
inline std::size_t FixedBytes(std::int32_t slots) {
  return detail::kFixedHead + sizeof(ValueNode*) * static_cast<std::size_t>(slots);
}

// A parsed object of few members gets a compact table: only its order list, a fixed one (a full
// table's order list is growable). It becomes a full table, first without buckets, before a
// member is added; the other fields are not there and must not be read.
struct MemberTable {
  NodeList order;
  ValueNode** buckets;
  std::int32_t bucketCount;
  std::int32_t count;
  std::int32_t threshold;
  float loadFactor;
};

inline bool IsCompact(const MemberTable* table) { return IsFixed(&table->order); }
// The buckets of a table, nullptr when it has none.
inline ValueNode** BucketsOf(const MemberTable* table) {
  return IsCompact(table) ? nullptr : table->buckets;
}

// 32 bytes on 64-bit systems (24 on 32-bit ones): the kind rides in the low bits of the parent
// pointer (nodes are 8-aligned) and a member's key hash sits in front of its key text.
struct ValueNode {
  const char16_t* key;           // member name (units of a key block) or nullptr
  std::uintptr_t parentAndKind;  // the array or object holding the node, and the kind
  union {
    ValueNode* next;       // chain of the parent object's bucket
    detail::Arena* arena;  // a node without parent: its tree's allocator
  } link;
  union {
    std::uint64_t bits;
    std::int32_t flag;   // boolean
    char16_t* text;      // string (units of a TextHead block) or nullptr
    char* number;        // double, integer: number text (chars of a TextHead block), unless
                         // bits holds the literal packed (IsPacked)
    NodeList* list;      // array, or nullptr when it has no container
    MemberTable* table;  // object, or nullptr when it has no container
                         // (bits: cells of an array, HasCells; a lazy container, IsLazy)
  } value;
};

inline std::int32_t Kind(const ValueNode* node) {
  return static_cast<std::int32_t>(node->parentAndKind & 7);
}
inline ValueNode* Parent(const ValueNode* node) {
  return reinterpret_cast<ValueNode*>(node->parentAndKind & ~std::uintptr_t{7});
}
inline void SetKind(ValueNode* node, std::int32_t kind) {
  node->parentAndKind =
      (node->parentAndKind & ~std::uintptr_t{7}) | static_cast<std::uintptr_t>(kind);
}
inline void SetParent(ValueNode* node, ValueNode* parent) {
  node->parentAndKind = reinterpret_cast<std::uintptr_t>(parent) | (node->parentAndKind & 7);
}
// Appends node, as a child of parent, to a list that has room for it.
inline void PlaceItem(NodeList* list, ValueNode* parent, ValueNode* node) {
  SetParent(node, parent);
  node->link.next = nullptr;
  Items(list)[list->count++] = node;
}
// The hash of a member's key (0 for a node without key).
inline std::int32_t KeyHash(const ValueNode* node) {
  if (!node->key) return 0;
  std::int32_t hash;
  std::memcpy(&hash, reinterpret_cast<const char*>(node->key) - 8, sizeof hash);
  return hash;
}

namespace detail {

// A key as found in a text: its units, and its hash once computed.
struct KeyRef {
  const char16_t* units;
  std::uint32_t length;
  std::int32_t hash;
  const char16_t* shared;  // an interned key text to take instead of copying, or nullptr
};

std::int32_t HashKey(const char16_t* units, std::size_t length);
KeyRef MakeKey(std::u16string_view key);
inline std::uint32_t TextLength(const char16_t* units) {
  return units ? reinterpret_cast<const TextHead*>(units)[-1].length : 0;
}
inline std::u16string_view TextView(const char16_t* units) {
  return units ? std::u16string_view(units, TextLength(units)) : std::u16string_view();
}

// Short strings: a text of up to three units, or of up to seven units below 256, is kept in the
// string node's 8 value bytes instead of a block of its own: bit 0 set (no text's address has
// it), bit 1 for the one-byte form, bits 2 to 4 the length, the units from byte 2 on (two bytes
// each) or from byte 1 on (one byte each).
inline bool IsShortText(std::uint64_t bits) { return (bits & 1) != 0; }
struct StringBuffer {
  char16_t units[8];
};
// The text of a short string's value bytes, unpacked into buffer.
std::u16string_view ShortText(std::uint64_t bits, StringBuffer& buffer);
// The text of a string node; a short one is unpacked into buffer.
inline std::u16string_view StringText(const ValueNode* node, StringBuffer& buffer) {
  if (!IsShortText(node->value.bits)) return TextView(node->value.text);
  return ShortText(node->value.bits, buffer);
}
// Makes node the string text (short when it fits); false when memory runs out.
bool StoreString(Arena* arena, ValueNode* node, std::u16string_view text);
// The text of a string node a short one does not free.
void FreeString(Arena* arena, ValueNode* node);

// The allocator of the tree a node belongs to.
Arena* ArenaOf(const ValueNode* node);

// Texts. A key block carries the key's hash in front of its head. A shared key, which the parser
// hands to every member of one text with that name, carries a count of its users in front of
// that: it starts at 1 for its maker, ShareKey adds one, FreeKey takes one and frees the block
// at 0. An unshared key belongs to one member and FreeKey frees it.
const char16_t* NewKey(Arena* arena, const char16_t* units, std::size_t length, std::int32_t hash,
                       bool shared);
void ShareKey(const char16_t* key);
void FreeKey(Arena* arena, const char16_t* key);
char16_t* NewText(Arena* arena, const char16_t* units, std::size_t length, std::uint32_t flags);
void FreeText(Arena* arena, const char16_t* units);
// A number text of length chars to be filled in by the caller (its NUL is written).
char* NewNumberBlock(Arena* arena, std::size_t length);
void FreeNumberText(Arena* arena, char* chars);
char* NewNumberText(Arena* arena, std::string_view chars, const double* value);
// Gives node (a number without value) the literal: packed when it can be, else as a text.
bool StoreNumberLiteral(Arena* arena, ValueNode* node, std::string_view chars);
// The literal of a number node; a packed one is written into buffer.
struct NumberBuffer {
  char chars[kPackedLength];
};
std::string_view NumberText(const ValueNode* node, NumberBuffer& buffer);
double NumberAsDouble(const ValueNode* node);
std::int64_t NumberAsInt64(const ValueNode* node);

// Nodes. All new nodes are detached: their link holds the arena.
ValueNode* NewValueNode(Arena* arena, std::int32_t kind);
ValueNode* NewDoubleNode(Arena* arena, double value);
ValueNode* NewIntegerNode(Arena* arena, std::int64_t value);
ValueNode* NewBoolNode(Arena* arena, std::int32_t flag);
ValueNode* NewStringNode(Arena* arena, std::u16string_view text);
ValueNode* CopySubtree(Arena* arena, const ValueNode* node);
void ClearValue(Arena* arena, ValueNode* node);
void FreeSubtree(Arena* arena, ValueNode* node);
bool ToObject(Arena* arena, ValueNode* node, std::int32_t bucketCount = 0);
bool ToArray(Arena* arena, ValueNode* node, std::int32_t capacity = 0);
// Value setters on a node in place: clear it, then give it the new value.
bool AssignDouble(Arena* arena, ValueNode* node, double value);
bool AssignInteger(Arena* arena, ValueNode* node, std::int64_t value);
bool AssignBool(Arena* arena, ValueNode* node, std::int32_t flag);
bool AssignString(Arena* arena, ValueNode* node, std::u16string_view text);
void AssignNull(Arena* arena, ValueNode* node);
// Gives node the value of source (copies of its children), keeping node's key and place.
bool AssignCopy(Arena* arena, ValueNode* node, const ValueNode* source);

// Makes node an object (an array) when it is not one, and gives it a container.
bool EnsureObject(Arena* arena, ValueNode* object);
bool EnsureArray(Arena* arena, ValueNode* array);

// Objects.
ValueNode* FindMember(const MemberTable* table, const KeyRef& key);
// Both answer the member that holds node's value now, or nullptr (node is then the caller's).
// A member with the key takes the value in its place, and node's own block is freed.
ValueNode* PutMember(Arena* arena, ValueNode* object, const KeyRef& key, ValueNode* node);
ValueNode* InsertMemberAt(Arena* arena, ValueNode* object, std::int32_t position, const KeyRef& key,
                          ValueNode* node);
bool DeleteMember(Arena* arena, MemberTable* table, const KeyRef& key, ValueNode** removed);
// A table for count members, made at its final size: a compact one for few, else one with
// buckets for all of them.
MemberTable* NewSizedTable(Arena* arena, std::int32_t count);
// Appends node, its key set, to a table made by NewSizedTable for object without looking for
// its key: for members known to have keys of their own (the tape's).
void AppendNewMember(MemberTable* table, ValueNode* object, ValueNode* node);

// Arrays and order lists.
bool AppendItem(Arena* arena, ValueNode* array, ValueNode* node);
std::int32_t InsertItem(Arena* arena, NodeList* list, std::int32_t position, ValueNode* node);
bool DeleteItem(NodeList* list, std::int32_t position);

// A child made before its container: the parser collects an array's elements or an object's
// members and hands them over when the container closes.
struct PendingChild {
  ValueNode* node;  // nullptr for a number kept as a cell (arrays only)
  union {
    KeyRef key;          // a member's key
    std::uint64_t cell;  // the packed number of a cell
  };
};
// Puts the children into container in order (appended, or put under their keys, later keys
// replacing earlier ones in place). A container without storage gets storage of the exact size.
// Each child taken is set to nullptr in children; on failure the rest stay for the caller.
bool AdoptChildren(Arena* arena, ValueNode* container, PendingChild* children, std::int32_t count);

// Storage of containers, shared by the files of nodes, lists and member tables.
// A list of exactly capacity slots (none for 0), or of capacity (8 when 0 or less) to grow.
bool InitExactList(Arena* arena, NodeList* list, std::int32_t capacity);
bool InitList(Arena* arena, NodeList* list, std::int32_t capacity);
// Room for one more item (2n+1 slots when full).
bool GrowList(Arena* arena, NodeList* list);
void FreeListItems(Arena* arena, NodeList* list);
NodeList* NewList(Arena* arena, std::int32_t capacity);
// A fixed list of slots slots, none used; nullptr when memory runs out.
NodeList* NewFixedList(Arena* arena, std::int32_t slots);
// The list's items and the list itself (growable or fixed); the items' nodes are not touched.
void FreeList(Arena* arena, NodeList* list);
std::int32_t IndexInList(const NodeList* list, const ValueNode* node);
// A table of bucketCount buckets (11 when 0 or less); orderCapacity -1 gives the default order
// list, another the order list of exactly that size.
MemberTable* NewTable(Arena* arena, std::int32_t bucketCount, std::int32_t orderCapacity = -1);
// The table's buckets, order list and block; the members are not touched.
void FreeTable(Arena* arena, MemberTable* table);
// node, its value cleared, takes the kind and value of donor, a detached node whose shell is
// freed then. node keeps its key and place.
void TakeValue(Arena* arena, ValueNode* node, ValueNode* donor);
bool AdoptElements(Arena* arena, ValueNode* array, PendingChild* children, std::int32_t count);

// The list of every parsed empty array (many documents hold thousands): never written, as
// every change of an array goes through EnsureArray, which gives it a list of its own first.
NodeList* SharedEmptyList();

// Children in order: members of an object, elements of an array; none for other kinds. An
// array's cells become nodes first (nullptr when memory runs out for them).
const NodeList* ChildList(const ValueNode* node);
inline NodeList* ChildList(ValueNode* node) {
  return const_cast<NodeList*>(ChildList(static_cast<const ValueNode*>(node)));
}
std::int32_t ChildCount(const ValueNode* node);

// Cells: a parsed array whose elements are all numbers of the packed form keeps them in one
// block, the 8 value bytes of each, where each would otherwise cost a node and a slot. The
// array's value holds the block's address with bit 0 set (no list's address has it) and the
// count of cells in its top 16 bits (an array of more keeps nodes). The cells become nodes, and the
// array a plain one, the first time anything needs an element as a node: every change of the array
// (all go through EnsureArray), a handle on an element, a path into it, a sort. Writing, counting,
// copying and freeing read the cells as they are. No handle can be bound to a cell, so the change
// keeps every handle valid.
inline constexpr unsigned kCellCountShift = 48;
inline constexpr std::int32_t kMaxCells = 0xFFFF;
inline constexpr std::uint64_t kCellsAddress = (std::uint64_t{1} << kCellCountShift) - 2;
inline bool HasCells(const ValueNode* node) {
  return Kind(node) == kArray && (node->value.bits & 1) != 0;
}
inline std::int32_t CellCount(const ValueNode* node) {
  return static_cast<std::int32_t>(node->value.bits >> kCellCountShift);
}
inline std::uint64_t* CellsOf(const ValueNode* node) {
  return reinterpret_cast<std::uint64_t*>(
      static_cast<std::uintptr_t>(node->value.bits & kCellsAddress));
}
inline std::size_t CellBytes(std::int32_t count) {
  return sizeof(std::uint64_t) * static_cast<std::size_t>(count);
}
// The node a cell stands for, as a value on the caller's stack (no parent, no key).
inline ValueNode CellView(std::uint64_t cell) {
  ValueNode view{};
  view.parentAndKind = static_cast<std::uintptr_t>(PackedIsInteger(cell) ? kInteger : kDouble);
  view.value.bits = cell;
  return view;
}
// Lazy containers (tape.h): a parsed container whose children are still cells of its tape.
inline bool IsLazy(const ValueNode* node) {
  return (node->value.bits & 3) == 2 && Kind(node) >= kArray;
}
// Makes nodes of a lazy container's children (one level); false when memory runs out, the
// container staying lazy.
bool Unfold(ValueNode* node);

// Gives a fresh array a block of count cells, to be filled by the caller (1 to kMaxCells);
// nullptr when memory runs out or the block's address does not fit (the array stays as it was).
std::uint64_t* NewCells(Arena* arena, ValueNode* array, std::int32_t count);
// A detached number node holding the packed literal.
ValueNode* NewPackedNode(Arena* arena, std::uint64_t packed);
// Makes nodes of an array's cells, in their order; false when memory runs out (the cells stay).
bool SpreadCells(Arena* arena, ValueNode* array);
// Calls visit (false stops it and is returned) with each child of node in order, a cell as the
// node CellView makes of it, valid for the call, so that reading does not make nodes of cells.
template <typename Visit>
bool VisitChildren(const ValueNode* node, Visit visit) {
  if (IsLazy(node) && !Unfold(const_cast<ValueNode*>(node))) return false;
  if (HasCells(node)) {
    const std::uint64_t* cells = CellsOf(node);
    for (std::int32_t i = 0, count = CellCount(node); i < count; ++i) {
      ValueNode view = CellView(cells[i]);
      if (!visit(static_cast<const ValueNode*>(&view))) return false;
    }
    return true;
  }
  const NodeList* children = ChildList(node);
  for (std::int32_t i = 0; children && i < children->count; ++i) {
    if (!visit(static_cast<const ValueNode*>(Items(children)[i]))) return false;
  }
  return true;
}

}  // namespace detail
}  // namespace kestrave::json
