// Member tables: the order list of an object's members, and buckets chained through the
// members once the object has more than a few; lookup, putting, inserting and deleting members,
// and the adoption of an object's parsed members.
#include <cstring>

#include "json/copy.h"
#include "json/tree.h"

namespace kestrave::json::detail {

namespace {

constexpr std::int32_t kDefaultBuckets = 11;
constexpr float kLoadFactor = 0.75f;

}  // namespace

MemberTable* NewTable(Arena* arena, std::int32_t bucketCount, std::int32_t orderCapacity) {
  if (bucketCount <= 0) bucketCount = kDefaultBuckets;
  auto* table = static_cast<MemberTable*>(arena->Allocate(sizeof(MemberTable)));
  if (!table) return nullptr;
  table->buckets = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * bucketCount));
  bool listed = orderCapacity < 0 ? InitList(arena, &table->order, 0)
                                  : InitExactList(arena, &table->order, orderCapacity);
  if (!table->buckets || !listed) {
    arena->Free(table->buckets, sizeof(ValueNode*) * bucketCount);
    arena->Free(table, sizeof(MemberTable));
    return nullptr;
  }
  table->bucketCount = bucketCount;
  table->loadFactor = kLoadFactor;
  table->threshold = static_cast<std::int32_t>(static_cast<float>(bucketCount) * kLoadFactor);
  return table;
}

namespace {

// A table of up to kLinearMembers members, as a compact table becomes when a member is added:
// no buckets; lookups scan the order list. It gets its buckets when it grows past that.
constexpr std::int32_t kLinearMembers = 16;

MemberTable* NewLinearTable(Arena* arena, std::int32_t orderCapacity) {
  auto* table = static_cast<MemberTable*>(arena->Allocate(sizeof(MemberTable)));
  if (!table) return nullptr;
  if (!InitExactList(arena, &table->order, orderCapacity)) {
    arena->Free(table, sizeof(MemberTable));
    return nullptr;
  }
  table->loadFactor = kLoadFactor;
  table->threshold = kLinearMembers;
  return table;
}

// A compact table with room for exactly capacity members.
MemberTable* NewCompactTable(Arena* arena, std::int32_t capacity) {
  return reinterpret_cast<MemberTable*>(NewFixedList(arena, capacity));
}

// Turns an object's compact table into a full one without buckets, the same members in order,
// before a member is added: a full order list is made as large as its growth would make it.
bool ExpandCompact(Arena* arena, ValueNode* object) {
  MemberTable* compact = object->value.table;
  if (!IsCompact(compact)) return true;
  std::int32_t count = compact->order.count;
  std::int32_t slots = FixedSlots(&compact->order);
  MemberTable* table = NewLinearTable(arena, count < slots ? slots : 2 * slots + 1);
  if (!table) return false;
  CopyItems(table->order.items, Items(&compact->order), static_cast<std::size_t>(count));
  table->order.count = count;
  table->count = count;
  FreeList(arena, &compact->order);
  object->value.table = table;
  return true;
}

std::int32_t BucketOf(std::int32_t hash, std::int32_t bucketCount) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(hash) & 0x7FFFFFFFu) %
                                   static_cast<std::uint32_t>(bucketCount));
}

bool GrowTable(Arena* arena, MemberTable* table) {
  std::int32_t count = table->bucketCount * 2 + 1;
  auto* buckets = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * count));
  if (!buckets) return false;
  for (std::int32_t b = 0; b < table->bucketCount; ++b) {
    for (ValueNode* node = table->buckets[b]; node;) {
      ValueNode* next = node->link.next;
      std::int32_t target = BucketOf(KeyHash(node), count);
      node->link.next = buckets[target];
      buckets[target] = node;
      node = next;
    }
  }
  arena->Free(table->buckets, sizeof(ValueNode*) * table->bucketCount);
  table->buckets = buckets;
  table->bucketCount = count;
  table->threshold = static_cast<std::int32_t>(static_cast<float>(count) * table->loadFactor);
  return true;
}

// Gives a table without buckets the bucket count the default table would have grown to for
// needed members, and chains its members.
bool BuildBuckets(Arena* arena, MemberTable* table, std::int32_t needed) {
  std::int32_t count = kDefaultBuckets;
  while (static_cast<std::int32_t>(static_cast<float>(count) * kLoadFactor) < needed) {
    count = count * 2 + 1;
  }
  auto* buckets = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * count));
  if (!buckets) return false;
  for (std::int32_t i = 0; i < table->order.count; ++i) {
    ValueNode* node = Items(&table->order)[i];
    ValueNode** head = &buckets[BucketOf(KeyHash(node), count)];
    node->link.next = *head;
    *head = node;
  }
  table->buckets = buckets;
  table->bucketCount = count;
  table->threshold = static_cast<std::int32_t>(static_cast<float>(count) * table->loadFactor);
  return true;
}

bool SameKey(const ValueNode* node, const KeyRef& key) {
  return KeyHash(node) == key.hash && TextLength(node->key) == key.length &&
         std::memcmp(node->key, key.units, key.length * sizeof(char16_t)) == 0;
}

}  // namespace

void FreeTable(Arena* arena, MemberTable* table) {
  if (IsCompact(table)) {
    FreeList(arena, &table->order);
    return;
  }
  FreeListItems(arena, &table->order);
  arena->Free(table->buckets, sizeof(ValueNode*) * table->bucketCount);
  arena->Free(table, sizeof(MemberTable));
}

ValueNode* FindMember(const MemberTable* table, const KeyRef& key) {
  if (!table) return nullptr;
  if (!BucketsOf(table)) {
    ValueNode* const* members = Items(&table->order);
    for (std::int32_t i = 0; i < table->order.count; ++i) {
      if (SameKey(members[i], key)) return members[i];
    }
    return nullptr;
  }
  for (ValueNode* node = table->buckets[BucketOf(key.hash, table->bucketCount)]; node;
       node = node->link.next) {
    if (SameKey(node, key)) return node;
  }
  return nullptr;
}

namespace {

// The text of a member's key: the one the parser shares between equal keys (one user more),
// else a new copy.
const char16_t* KeyText(Arena* arena, const KeyRef& key) {
  if (!key.shared) return NewKey(arena, key.units, key.length, key.hash, false);
  ShareKey(key.shared);
  return key.shared;
}

// The member old takes the value of node in its own place: its slot in the order list, its
// chain and its key stay, so nothing is searched (a search of the order list made every
// replacement in a wide object cost its width). The old value is freed, and so is node's shell.
void ReplaceMember(Arena* arena, ValueNode* old, ValueNode* node) {
  ClearValue(arena, old);
  TakeValue(arena, old, node);
}

// Adds a new member at position of the order (count appends).
bool AddNewMember(Arena* arena, ValueNode* object, std::int32_t position, const KeyRef& key,
                  ValueNode* node) {
  MemberTable* table = object->value.table;
  if (position < 0 || position > table->count) return false;
  if (table->count >= table->threshold &&
      !(table->buckets ? GrowTable(arena, table) : BuildBuckets(arena, table, table->count + 1))) {
    return false;
  }
  if (!GrowList(arena, &table->order)) return false;
  const char16_t* text = KeyText(arena, key);
  if (!text) return false;
  node->key = text;
  SetParent(node, object);
  node->link.next = nullptr;
  if (table->buckets) {
    ValueNode** head = &table->buckets[BucketOf(key.hash, table->bucketCount)];
    node->link.next = *head;
    *head = node;
  }
  NodeList& order = table->order;
  MoveItems(order.items + position + 1, order.items + position,
            static_cast<std::size_t>(order.count - position));
  Items(&order)[position] = node;
  ++order.count;
  ++table->count;
  return true;
}

ValueNode* PlaceMember(Arena* arena, ValueNode* object, std::int32_t position, bool append,
                       const KeyRef& key, ValueNode* node) {
  if (!EnsureObject(arena, object)) return nullptr;
  if (ValueNode* old = FindMember(object->value.table, key)) {
    ReplaceMember(arena, old, node);
    return old;
  }
  if (!ExpandCompact(arena, object)) return nullptr;
  std::int32_t at = append ? object->value.table->count : position;
  return AddNewMember(arena, object, at, key, node) ? node : nullptr;
}

}  // namespace

ValueNode* PutMember(Arena* arena, ValueNode* object, const KeyRef& key, ValueNode* node) {
  return PlaceMember(arena, object, 0, true, key, node);
}

ValueNode* InsertMemberAt(Arena* arena, ValueNode* object, std::int32_t position, const KeyRef& key,
                          ValueNode* node) {
  return PlaceMember(arena, object, position, false, key, node);
}

bool DeleteMember(Arena* arena, MemberTable* table, const KeyRef& key, ValueNode** removed) {
  if (!table) return false;
  ValueNode* node = nullptr;
  if (ValueNode** buckets = BucketsOf(table)) {
    ValueNode** slot = &buckets[BucketOf(key.hash, table->bucketCount)];
    while (*slot && !SameKey(*slot, key)) slot = &(*slot)->link.next;
    node = *slot;
    if (node) *slot = node->link.next;
  } else {
    node = FindMember(table, key);
  }
  if (!node) return false;
  node->link.next = nullptr;
  if (!IsCompact(table)) --table->count;
  DeleteItem(&table->order, IndexInList(&table->order, node));
  FreeKey(arena, node->key);
  node->key = nullptr;
  *removed = node;
  return true;
}

namespace {

bool IsPrime(std::int32_t odd) {
  for (std::int32_t d = 3; d * d <= odd; d += 2) {
    if (odd % d == 0) return false;
  }
  return true;
}

}  // namespace

MemberTable* NewSizedTable(Arena* arena, std::int32_t count) {
  if (count <= kLinearMembers) return NewCompactTable(arena, count);
  // Sized for its members at the table's load factor: the least prime that holds them, so that
  // the buckets spread the hashes well.
  std::int32_t buckets = count * 4 / 3 | 1;
  if (buckets < 3) buckets = 3;
  while (!IsPrime(buckets) ||
         static_cast<std::int32_t>(static_cast<float>(buckets) * kLoadFactor) < count) {
    buckets += 2;
  }
  return NewTable(arena, buckets, count);
}

namespace {

// Members into a table made for them: room in the order list and buckets for all of them.
bool FillFreshTable(Arena* arena, ValueNode* object, PendingChild* children, std::int32_t count) {
  MemberTable* table = object->value.table;
  for (std::int32_t k = 0; k < count; ++k) {
    ValueNode* node = children[k].node;
    const KeyRef& key = children[k].key;
    ValueNode** head = &table->buckets[BucketOf(key.hash, table->bucketCount)];
    ValueNode* old = *head;
    while (old && !(old->key == key.shared && key.shared) && !SameKey(old, key)) {
      old = old->link.next;
    }
    SetParent(node, object);
    if (old) {
      ReplaceMember(arena, old, node);
    } else {
      const char16_t* text = KeyText(arena, key);
      if (!text) return false;
      node->key = text;
      node->link.next = *head;
      *head = node;
      Items(&table->order)[table->order.count++] = node;
      ++table->count;
    }
    children[k].node = nullptr;
  }
  return true;
}

// Members into a compact table made for them.
bool FillLinearTable(Arena* arena, ValueNode* object, PendingChild* children, std::int32_t count) {
  MemberTable* table = object->value.table;
  std::uint64_t seen = 0;  // a bit for each low six bits of the hashes so far
  for (std::int32_t k = 0; k < count; ++k) {
    ValueNode* node = children[k].node;
    const KeyRef& key = children[k].key;
    SetParent(node, object);
    // A repeated key has the hash of an earlier child: only then is the table searched, and
    // the earlier hashes only when one of them shares the key's bit.
    std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint32_t>(key.hash) & 63);
    bool repeated = false;
    for (std::int32_t j = 0; (seen & bit) && j < k && !repeated; ++j) {
      repeated = children[j].key.hash == key.hash;
    }
    seen |= bit;
    if (ValueNode* old = repeated ? FindMember(table, key) : nullptr) {
      ReplaceMember(arena, old, node);
    } else {
      const char16_t* text = KeyText(arena, key);
      if (!text) return false;
      node->key = text;
      node->link.next = nullptr;
      Items(&table->order)[table->order.count++] = node;
    }
    children[k].node = nullptr;
  }
  return true;
}

bool AdoptMembers(Arena* arena, ValueNode* object, PendingChild* children, std::int32_t count) {
  if (!object->value.table) {
    if (!(object->value.table = NewSizedTable(arena, count))) return false;
    if (IsCompact(object->value.table)) return FillLinearTable(arena, object, children, count);
    return FillFreshTable(arena, object, children, count);
  }
  for (std::int32_t k = 0; k < count; ++k) {
    if (!PutMember(arena, object, children[k].key, children[k].node)) return false;
    children[k].node = nullptr;
  }
  return true;
}

}  // namespace

void AppendNewMember(MemberTable* table, ValueNode* object, ValueNode* node) {
  PlaceItem(&table->order, object, node);
  if (!IsCompact(table)) {
    ValueNode** head = &table->buckets[BucketOf(KeyHash(node), table->bucketCount)];
    node->link.next = *head;
    *head = node;
    ++table->count;
  }
}

bool AdoptChildren(Arena* arena, ValueNode* container, PendingChild* children, std::int32_t count) {
  if (Kind(container) == kArray) return AdoptElements(arena, container, children, count);
  return AdoptMembers(arena, container, children, count);
}

}  // namespace kestrave::json::detail
