/*
 * Builds, edits, copies and frees the tree of value nodes, with its memory taken from an arena
 * that is told the size of each block again when it is freed. Containers keep their children in an
 * order list, and an object's table moves from one compact block to a full table that is scanned,
 * then to one with hash buckets chained through link.next. Children point to their parent, and a
 * root's link holds the arena. Setters release the old value before they store the new one, so
 * after a failure the node is left empty. Freeing and copying work from explicit stacks, so deep
 * nesting doesn't use up the call stack.
 */
#include "json/tree.h"

#include <cstring>

#include "json/copy.h"
#include "json/number.h"
#include "json/pod_stack.h"

namespace kestrave::json::detail {

namespace {

// Eleven buckets at this load factor give a threshold of 8 (8.25 cut off), the same as the default
// capacity of the order list, so in a default table both grow when the ninth member is added.
constexpr std::int32_t kDefaultBuckets = 11;
constexpr std::int32_t kDefaultCapacity = 8;
constexpr float kLoadFactor = 0.75f;

std::size_t TextBlockBytes(std::size_t length) {
  return sizeof(TextHead) + (length + 1) * sizeof(char16_t);
}

// Only for characters that lie in a number block: a packed literal has no head in front of it.
TextHead* NumberHead(const char* chars) {
  return reinterpret_cast<TextHead*>(const_cast<char*>(chars)) - 1;
}

}  // namespace

// The size is put together again from the head: "1.5" with a stored value takes 8 for the double,
// 4 for the head, 3 characters and a NUL, 16 bytes in all.
void FreeNumberText(Arena* arena, char* chars) {
  if (!chars) return;
  TextHead* head = NumberHead(chars);
  std::size_t extra = (head->flags & kHasValue) ? sizeof(double) : 0;
  arena->Free(reinterpret_cast<char*>(head) - extra, extra + sizeof(TextHead) + head->length + 1);
}

namespace {

// A list of exactly capacity slots (none for 0).
bool InitExactList(Arena* arena, NodeList* list, std::int32_t capacity) {
  list->capacity = capacity;
  list->count = 0;
  // items isn't written here, so a list without slots relies on Allocate giving zeroed memory for
  // the struct around it.
  if (capacity == 0) return true;
  list->items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  return list->items != nullptr;
}

bool InitList(Arena* arena, NodeList* list, std::int32_t capacity) {
  // Zero or a negative capacity asks for the default of eight slots.
  if (capacity <= 0) capacity = kDefaultCapacity;
  list->items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  if (!list->items) return false;
  list->capacity = capacity;
  list->count = 0;
  return true;
}

bool GrowList(Arena* arena, NodeList* list) {
  if (list->count < list->capacity) return true;
  // Capacities run 8, 17, 35 and so on; the added 1 also lets a list of capacity 0 grow. The old
  // slots are kept until the new ones exist, so a failure leaves the list as it was.
  std::int32_t capacity = list->capacity * 2 + 1;
  auto* items = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * capacity));
  if (!items) return false;
  CopyItems(items, list->items, static_cast<std::size_t>(list->count));
  arena->Free(list->items, sizeof(ValueNode*) * list->capacity);
  list->items = items;
  list->capacity = capacity;
  return true;
}

void FreeListItems(Arena* arena, NodeList* list) {
  arena->Free(list->items, sizeof(ValueNode*) * list->capacity);
  list->items = nullptr;
}

// orderCapacity -1 gives the default order list.
MemberTable* NewTable(Arena* arena, std::int32_t bucketCount, std::int32_t orderCapacity = -1) {
  // A count of zero would make BucketOf divide by zero, so zero or less gets the default.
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
  // The product is cut to a whole number: 23 buckets give 17.
  table->threshold = static_cast<std::int32_t>(static_cast<float>(bucketCount) * kLoadFactor);
  return table;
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

// A table of up to kLinearMembers members, as a compact table becomes when a member is added:
// no buckets; lookups scan the order list. It gets its buckets when it grows past that.
constexpr std::int32_t kLinearMembers = 16;

// buckets stays null, which is how lookups and AddNewMember tell that the order list has to be
// scanned. With the threshold at 16, the seventeenth member is the one that brings the buckets.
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

std::size_t CompactBytes(std::int32_t capacity) {
  return sizeof(NodeList) + sizeof(ValueNode*) * static_cast<std::size_t>(capacity);
}

// A compact table with room for exactly capacity members.
MemberTable* NewCompactTable(Arena* arena, std::int32_t capacity) {
  // One block holds a NodeList and, right behind it, its slots. Of MemberTable only the leading
  // order field exists in it, so code that may meet a compact table must not touch count, buckets
  // or threshold before it has asked IsCompact or BucketsOf.
  auto* block = static_cast<char*>(arena->Allocate(CompactBytes(capacity)));
  if (!block) return nullptr;
  auto* table = reinterpret_cast<MemberTable*>(block);
  table->order.items = reinterpret_cast<ValueNode**>(block + sizeof(NodeList));
  table->order.capacity = capacity;
  return table;
}

// Turns an object's compact table into a full one without buckets, the same members in order.
bool ExpandCompact(Arena* arena, ValueNode* object) {
  MemberTable* compact = object->value.table;
  if (!IsCompact(compact)) return true;
  // The new table is complete before the compact block is freed, so when memory runs out the
  // object still has its members. The order capacity is carried over, which means a table filled
  // to its exact size grows its list at the next addition.
  MemberTable* table = NewLinearTable(arena, compact->order.capacity);
  if (!table) return false;
  std::int32_t count = compact->order.count;
  CopyItems(table->order.items, compact->order.items, static_cast<std::size_t>(count));
  // A full table keeps the number of members twice, in order.count and in count, and both have to
  // change together.
  table->order.count = count;
  table->count = count;
  arena->Free(compact, CompactBytes(compact->order.capacity));
  object->value.table = table;
  return true;
}

// The sign bit is dropped so that a negative hash still gives a valid index: -1 becomes
// 0x7FFFFFFF, which in 11 buckets is bucket 1.
std::int32_t BucketOf(std::int32_t hash, std::int32_t bucketCount) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(hash) & 0x7FFFFFFFu) %
                                   static_cast<std::uint32_t>(bucketCount));
}

// Eleven buckets become 23, and the threshold goes from 8 to 17. The nodes are only chained anew;
// their places in the order list, and so the order of the members, don't change.
bool GrowTable(Arena* arena, MemberTable* table) {
  std::int32_t count = table->bucketCount * 2 + 1;
  auto* buckets = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * count));
  if (!buckets) return false;
  for (std::int32_t b = 0; b < table->bucketCount; ++b) {
    for (ValueNode* node = table->buckets[b]; node;) {
      // Read first, because the next lines overwrite the link to put the node into its new chain.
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
  // With 17 members needed, 11 buckets hold 8 and 23 hold 17, so the loop stops at 23.
  std::int32_t count = kDefaultBuckets;
  while (static_cast<std::int32_t>(static_cast<float>(count) * kLoadFactor) < needed) {
    count = count * 2 + 1;
  }
  auto* buckets = static_cast<ValueNode**>(arena->Allocate(sizeof(ValueNode*) * count));
  if (!buckets) return false;
  // The order list is the only record of the members so far, so the chains are made from it. The
  // table isn't changed until the buckets have been allocated.
  for (std::int32_t i = 0; i < table->order.count; ++i) {
    ValueNode* node = table->order.items[i];
    ValueNode** head = &buckets[BucketOf(KeyHash(node), count)];
    node->link.next = *head;
    *head = node;
  }
  table->buckets = buckets;
  table->bucketCount = count;
  table->threshold = static_cast<std::int32_t>(static_cast<float>(count) * table->loadFactor);
  return true;
}

// Looks for the node itself, not for an equal value, and takes time in proportion to the list.
std::int32_t IndexInList(const NodeList* list, const ValueNode* node) {
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] == node) return i;
  }
  return -1;
}

// The hash is compared first as the cheapest way to tell keys apart. The lengths must be equal
// before memcmp runs, or it could read past the end of the shorter key.
bool SameKey(const ValueNode* node, const KeyRef& key) {
  return KeyHash(node) == key.hash && TextLength(node->key) == key.length &&
         std::memcmp(node->key, key.units, key.length * sizeof(char16_t)) == 0;
}

// Releases the value of node; its children go onto the stack (linked through parent).
void ReleaseValue(Arena* arena, ValueNode* node, ValueNode** stack) {
  switch (Kind(node)) {
    case kString:
      FreeText(arena, node->value.text);
      break;
    case kDouble:
    case kInteger:
      // A packed literal is held in the value's own bits and has no block to free.
      if (!IsPacked(node->value.bits)) FreeNumberText(arena, node->value.number);
      break;
    case kArray:
      // The shared empty list is a static object that did not come from the arena, so it must not
      // be given back to it.
      if (NodeList* list = node->value.list; list && list != SharedEmptyList()) {
        for (std::int32_t i = 0; i < list->count; ++i) {
          // The parent pointer serves as the stack's link here. The children are about to be
          // freed, so their real parent is no longer needed, and the stack takes no memory of its
          // own.
          SetParent(list->items[i], *stack);
          *stack = list->items[i];
        }
        FreeListItems(arena, list);
        arena->Free(list, sizeof(NodeList));
      }
      break;
    case kObject:
      if (MemberTable* table = node->value.table) {
        for (std::int32_t i = 0; i < table->order.count; ++i) {
          ValueNode* member = table->order.items[i];
          // Keys are freed here with their object, since DrainStack frees only a node's value and
          // the node itself.
          FreeKey(arena, member->key);
          SetParent(member, *stack);
          *stack = member;
        }
        // The order slots of a compact table are part of its block, so one Free gives back both,
        // and the fields used further down don't exist in it.
        if (IsCompact(table)) {
          arena->Free(table, CompactBytes(table->order.capacity));
          break;
        }
        FreeListItems(arena, &table->order);
        arena->Free(table->buckets, sizeof(ValueNode*) * table->bucketCount);
        arena->Free(table, sizeof(MemberTable));
      }
      break;
    default:
      break;
  }
  // Without this a second release would free the same blocks again.
  node->value.bits = 0;
}

void DrainStack(Arena* arena, ValueNode* stack) {
  while (stack) {
    ValueNode* node = stack;
    // The next entry is taken before ReleaseValue runs, because that pushes the node's children on
    // top of it, and before the node is freed.
    stack = Parent(node);
    ReleaseValue(arena, node, &stack);
    arena->Free(node, sizeof(ValueNode));
  }
}

ValueNode* NewBareNode(Arena* arena, std::int32_t kind) {
  auto* node = static_cast<ValueNode*>(arena->Allocate(sizeof(ValueNode)));
  if (!node) return nullptr;
  SetKind(node, kind);
  // A node that stands alone is the root of its own tree, so ArenaOf has to find the arena in it.
  // The value needs no setting, as Allocate zeroes it.
  node->link.arena = arena;
  return node;
}

// A copy of node's own value (containers empty), detached.
ValueNode* CopyShallow(Arena* arena, const ValueNode* node) {
  switch (Kind(node)) {
    case kDouble:
      return NewDoubleNode(arena, NumberAsDouble(node));
    case kInteger:
      return NewIntegerNode(arena, NumberAsInt64(node));
    case kBoolean:
      return NewBoolNode(arena, node->value.flag);
    case kString:
      return NewStringNode(arena, TextView(node->value.text));
    default:
      return NewValueNode(arena, Kind(node));
  }
}

bool AddCopyOfChild(Arena* arena, ValueNode* into, const ValueNode* child, ValueNode* copy) {
  if (Kind(into) == kArray) return AppendItem(arena, into, copy);
  // The key refers to the source's units but is not marked as shared, so PutMember makes the copy
  // a key text of its own.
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
    // The children of one container are added in a single step, so their order is kept although
    // the containers themselves are taken from the stack last in, first out.
    const NodeList* children = ChildList(step.source);
    for (std::int32_t i = 0; children && i < children->count; ++i) {
      const ValueNode* child = children->items[i];
      ValueNode* copy = CopyShallow(arena, child);
      if (!copy) return false;
      // Each copy is attached before its own children are made. On a failure the caller can
      // therefore free everything from the top copy down, and only a copy that could not be
      // attached has to be freed here.
      if (!AddCopyOfChild(arena, step.copy, child, copy)) {
        FreeSubtree(arena, copy);
        return false;
      }
      // The members of an object have distinct keys, so PutMember has kept this very copy and not
      // merged it into another member; the pointer can go onto the stack. Childless nodes need no
      // step.
      if (ChildCount(child) && !steps.Push({child, copy})) return false;
    }
  }
  return true;
}

}  // namespace

// The stored hash of a key and the hash in a KeyRef are compared directly, so both have to come
// from the same function. For "abc" the odd last unit gives 99, and the round after it gives 99 *
// 923521 + 98 * 961 + 97 = 91522854.
std::int32_t HashKey(const char16_t* units, std::size_t length) {
  // Per unit: h * 31 + high byte, then * 31 + low byte, folded into one step (x below), and two
  // units per round so that one multiplication carries the chain.
  auto x = [units](std::size_t i) -> std::uint32_t {
    std::uint32_t unit = units[i];
    return (unit >> 8) * 31 + (unit & 0xFF);
  };
  std::uint32_t h = 0;
  std::size_t i = length;
  if (i & 1) h = x(--i);
  for (; i >= 2; i -= 2) h = h * 923521u + x(i - 1) * 961u + x(i - 2);
  return static_cast<std::int32_t>(h);
}

// Only a view: the caller's units must outlive the KeyRef. With no shared text in it, storing the
// key makes a copy.
KeyRef MakeKey(std::u16string_view key) {
  return KeyRef{key.data(), static_cast<std::uint32_t>(key.size()), HashKey(key.data(), key.size()),
                nullptr};
}

// Only the root's link holds the arena, while a child's link holds its neighbour in a bucket
// chain. The climb costs one step for each level of depth.
Arena* ArenaOf(const ValueNode* node) {
  while (Parent(node)) node = Parent(node);
  return node->link.arena;
}

// length counts units without the NUL, for which TextBlockBytes adds the room.
char16_t* NewText(Arena* arena, const char16_t* units, std::size_t length, std::uint32_t flags) {
  if (length > kMaxTextLength) return nullptr;
  auto* head = static_cast<TextHead*>(arena->AllocateRaw(TextBlockBytes(length)));
  if (!head) return nullptr;
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = flags & 3;
  auto* text = reinterpret_cast<char16_t*>(head + 1);
  CopyItems(text, units, length);
  text[length] = 0;
  return text;
}

namespace {

// A shared key block holds its count of users in front of the hash.
std::uint32_t* KeyUsers(const char16_t* key) {
  return reinterpret_cast<std::uint32_t*>(
      const_cast<char*>(reinterpret_cast<const char*>(key) - 12));
}

}  // namespace

// The address returned is that of the units, not of the block, so FreeKey has to step back to the
// start. For "id" the block takes 4 + 4 + 6 = 14 bytes, or 18 when shared, with a first count of
// one user for the caller.
const char16_t* NewKey(Arena* arena, const char16_t* units, std::size_t length, std::int32_t hash,
                       bool shared) {
  if (length > kMaxTextLength) return nullptr;
  std::size_t users = shared ? sizeof(std::uint32_t) : 0;
  auto* block =
      static_cast<char*>(arena->AllocateRaw(users + sizeof(std::int32_t) + TextBlockBytes(length)));
  if (!block) return nullptr;
  if (shared) {
    std::uint32_t one = 1;
    std::memcpy(block, &one, sizeof one);
    block += users;
  }
  std::memcpy(block, &hash, sizeof hash);
  auto* head = reinterpret_cast<TextHead*>(block + 4);
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = shared ? kSharedKey : 0;
  auto* text = reinterpret_cast<char16_t*>(block + 8);
  CopyItems(text, units, length);
  text[length] = 0;
  return text;
}

void ShareKey(const char16_t* key) { ++*KeyUsers(key); }

// An unshared key is freed at once; a shared one loses a user, and its block goes with the last of
// them. The block then starts at the count, four bytes further forward, which the size has to
// include.
void FreeKey(Arena* arena, const char16_t* key) {
  if (!key) return;
  const TextHead* head = reinterpret_cast<const TextHead*>(key) - 1;
  std::size_t bytes = sizeof(std::int32_t) + TextBlockBytes(head->length);
  if (!(head->flags & kSharedKey)) {
    arena->Free(const_cast<char*>(reinterpret_cast<const char*>(key) - 8), bytes);
  } else if (--*KeyUsers(key) == 0) {
    arena->Free(KeyUsers(key), sizeof(std::uint32_t) + bytes);
  }
}

void FreeText(Arena* arena, const char16_t* units) {
  if (!units) return;
  const TextHead* head = reinterpret_cast<const TextHead*>(units) - 1;
  // Such a text may still be the key of other members, so it is left alone here.
  if (head->flags & kSharedKey) return;
  arena->Free(const_cast<TextHead*>(head), TextBlockBytes(head->length));
}

char* NewNumberBlock(Arena* arena, std::size_t length) {
  if (length > kMaxTextLength) return nullptr;
  auto* head = static_cast<TextHead*>(arena->AllocateRaw(sizeof(TextHead) + length + 1));
  if (!head) return nullptr;
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = 0;
  auto* chars = reinterpret_cast<char*>(head + 1);
  chars[length] = 0;
  return chars;
}

// Without a value pointer the block is a plain one, the same in form as that of NewNumberBlock.
char* NewNumberText(Arena* arena, std::string_view chars, const double* value) {
  std::size_t extra = value ? sizeof(double) : 0;
  auto* block = static_cast<char*>(arena->AllocateRaw(extra + sizeof(TextHead) + chars.size() + 1));
  if (!block) return nullptr;
  if (value) std::memcpy(block, value, sizeof(double));
  auto* head = reinterpret_cast<TextHead*>(block + extra);
  head->length = static_cast<std::uint32_t>(chars.size()) & kMaxTextLength;
  head->flags = value ? kHasValue : 0;
  auto* text = reinterpret_cast<char*>(head + 1);
  CopyItems(text, chars.data(), chars.size());
  text[chars.size()] = 0;
  return text;
}

// Tries the form that needs no block first. The kind is left to the caller, as integers and
// doubles both use this.
bool StoreNumberLiteral(Arena* arena, ValueNode* node, std::string_view chars) {
  if (PackNumber(chars.data(), chars.size(), &node->value.bits)) return true;
  char* text = NewNumberBlock(arena, chars.size());
  if (!text) return false;
  CopyItems(text, chars.data(), chars.size());
  node->value.number = text;
  return true;
}

std::string_view NumberText(const ValueNode* node, NumberBuffer& buffer) {
  if (Kind(node) != kDouble && Kind(node) != kInteger) return {};
  if (IsPacked(node->value.bits)) {
    return std::string_view(buffer.chars, UnpackNumber(node->value.bits, buffer.chars));
  }
  // A number whose value has been cleared has no text, and this gives an empty view in place of
  // reading a head in front of a null address.
  if (!node->value.number) return {};
  return std::string_view(node->value.number, NumberHead(node->value.number)->length);
}

double NumberAsDouble(const ValueNode* node) {
  if (Kind(node) == kInteger) {
    // The 64-bit reading saturates at its limits: a literal there may lie beyond them, and its
    // text gives the number written (a literal at a limit reads the same either way).
    std::int64_t value = NumberAsInt64(node);
    if (value != INT64_MAX && value != INT64_MIN) return static_cast<double>(value);
    NumberBuffer buffer;
    return ReadDoublePrefix(NumberText(node, buffer));
  }
  if (Kind(node) != kDouble) return 0;
  if (IsPacked(node->value.bits)) return PackedDouble(node->value.bits);
  if (!node->value.number) return 0;
  const TextHead* head = NumberHead(node->value.number);
  // A number set by AssignDouble carries its double in front of the head; one stored as a literal
  // does not and is parsed at each reading.
  if (head->flags & kHasValue) {
    double value;
    std::memcpy(&value, reinterpret_cast<const char*>(head) - sizeof(double), sizeof value);
    return value;
  }
  NumberBuffer buffer;
  return ReadDoublePrefix(NumberText(node, buffer));
}

std::int64_t NumberAsInt64(const ValueNode* node) {
  if (Kind(node) == kDouble) return TruncateToInt64(NumberAsDouble(node));
  // Kinds that are not numbers read as 0.
  if (Kind(node) != kInteger) return 0;
  if (IsPacked(node->value.bits)) return PackedInt64(node->value.bits);
  NumberBuffer buffer;
  return ReadInt64Prefix(NumberText(node, buffer));
}

// Gives each kind a value that can be used at once: a number is "0", a container gets an empty
// list or table of default size. Null, false and a string without text are just the zeroed value.
// A kind out of range gives nullptr.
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
    // The shell is all there is to free, since a failed step above left nothing stored in it.
    arena->Free(node, sizeof(ValueNode));
    return nullptr;
  }
  return node;
}

namespace {

// A new detached node given its value by assign, or nullptr.
template <typename Assign>
ValueNode* NewAssigned(Arena* arena, Assign assign) {
  // Starts as null, so the ClearValue at the head of the assign functions has nothing to release.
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
  // Any flag other than zero is stored as 1.
  if (node) node->value.flag = flag != 0;
  return node;
}

ValueNode* NewStringNode(Arena* arena, std::u16string_view text) {
  return NewAssigned(arena, [&](ValueNode* node) { return AssignString(arena, node, text); });
}

// The copy has neither key nor parent. It is complete or nullptr: whatever was made before a
// failure is freed with it.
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

// The node keeps its key, its parent and, unless it is a number, its kind. A cleared array or
// object thus has a null list or table, which EnsureArray and EnsureObject put right when a child
// is added.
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
  // DrainStack reads the parent pointer as the next entry of its stack, so a parent left here
  // would be freed as well. The node must already be out of its container's list, and its key
  // isn't freed here.
  SetParent(node, nullptr);
  DrainStack(arena, node);
}

// The old value is gone even when the table can't be made. The new kind is set only once the table
// is there.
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
  // NewList takes zero or less as the default capacity, so the list has slots from the start.
  NodeList* list = NewList(arena, capacity);
  if (!list) return false;
  node->value.list = list;
  SetKind(node, kArray);
  return true;
}

bool AssignDouble(Arena* arena, ValueNode* node, double value) {
  ClearValue(arena, node);
  // Storing the double beside its text lets a later reading return exactly this value without
  // parsing.
  char* text = NewNumberText(arena, FormatDouble(value), &value);
  if (!text) return false;
  SetKind(node, kDouble);
  node->value.number = text;
  return true;
}

bool AssignInteger(Arena* arena, ValueNode* node, std::int64_t value) {
  ClearValue(arena, node);
  // A short literal is packed into the value; a longer one gets a block. If that fails, the node
  // stays cleared.
  if (!StoreNumberLiteral(arena, node, FormatInt64(value))) return false;
  SetKind(node, kInteger);
  return true;
}

bool AssignBool(Arena* arena, ValueNode* node, std::int32_t flag) {
  // Nothing here needs memory, so the result is true for each call.
  ClearValue(arena, node);
  SetKind(node, kBoolean);
  node->value.flag = flag != 0;
  return true;
}

bool AssignString(Arena* arena, ValueNode* node, std::u16string_view text) {
  // The old text is freed before the new one is copied, so text must not be a view into this
  // node's own value.
  ClearValue(arena, node);
  char16_t* copy = NewText(arena, text.data(), text.size(), 0);
  if (!copy) return false;
  SetKind(node, kString);
  node->value.text = copy;
  return true;
}

void AssignNull(Arena* arena, ValueNode* node) {
  ClearValue(arena, node);
  SetKind(node, kNull);
}

namespace {

// node, its value cleared, takes the kind and value of donor, a detached node whose shell is
// freed then. node keeps its key and place.
void TakeValue(Arena* arena, ValueNode* node, ValueNode* donor) {
  SetKind(node, Kind(donor));
  node->value = donor->value;
  if (const NodeList* children = ChildList(node)) {
    // The children came along with the list or table but still name the donor as their parent;
    // left so, ArenaOf would climb into a freed node.
    for (std::int32_t i = 0; i < children->count; ++i) SetParent(children->items[i], node);
  }
  // The donor gives up the value before it is freed, or the list, table or text that now belongs
  // to node would go with it.
  donor->value.bits = 0;
  SetKind(donor, kNull);
  FreeSubtree(arena, donor);
}

}  // namespace

bool AssignCopy(Arena* arena, ValueNode* node, const ValueNode* source) {
  // Copy first: the source may lie inside the node's own subtree.
  ValueNode* copy = CopySubtree(arena, source);
  // The node still has its old value at this point, so a failed copy changes nothing.
  if (!copy) return false;
  ClearValue(arena, node);
  TakeValue(arena, node, copy);
  return true;
}

// A node of another kind is converted and loses its value. An object whose table was cleared gets
// a new default table.
bool EnsureObject(Arena* arena, ValueNode* object) {
  if (Kind(object) != kObject) return ToObject(arena, object, 0);
  if (!object->value.table) return (object->value.table = NewTable(arena, 0)) != nullptr;
  return true;
}

bool EnsureArray(Arena* arena, ValueNode* array) {
  if (Kind(array) != kArray) return ToArray(arena, array, 0);
  // The shared empty list may stand in several arrays at once, so an array needs a list of its own
  // before anything is added to it.
  if (!array->value.list || array->value.list == SharedEmptyList()) {
    return (array->value.list = NewList(arena, 0)) != nullptr;
  }
  return true;
}

// Arrays hold this by address and are recognised by it. It has no slots and must stay unchanged.
NodeList* SharedEmptyList() {
  static NodeList empty{0, 0, nullptr};
  return &empty;
}

ValueNode* FindMember(const MemberTable* table, const KeyRef& key) {
  if (!table) return nullptr;
  // BucketsOf is asked instead of the field, because a compact table has no such field. Without
  // buckets the order list is scanned, which stays short as buckets come with the seventeenth
  // member.
  if (!BucketsOf(table)) {
    for (std::int32_t i = 0; i < table->order.count; ++i) {
      if (SameKey(table->order.items[i], key)) return table->order.items[i];
    }
    return nullptr;
  }
  // The chain may hold other keys that fall into the same bucket, so each node is compared in
  // full.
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
  // The new member counts as a user of its own, which the FreeKey at its release takes back.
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
  // Expects a full table whose keys don't include this one; PlaceMember sees to both. All that can
  // fail is done before the node is linked, so on false the members are as before and the node is
  // still the caller's.
  MemberTable* table = object->value.table;
  if (position < 0 || position > table->count) return false;
  // At the threshold the table gets room first: one without buckets gets them now, the seventeenth
  // member bringing 23, and one with buckets grows from 11 to 23 or from 23 to 47.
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
  // The bucket is chosen only now, since growing the table changes the bucket count and with it
  // the index.
  if (table->buckets) {
    ValueNode** head = &table->buckets[BucketOf(key.hash, table->bucketCount)];
    node->link.next = *head;
    *head = node;
  }
  NodeList& order = table->order;
  // Moves the members from position on up by one; at the end there is nothing to move. The slot
  // for it was secured by GrowList.
  MoveItems(order.items + position + 1, order.items + position,
            static_cast<std::size_t>(order.count - position));
  order.items[position] = node;
  ++order.count;
  ++table->count;
  return true;
}

ValueNode* PlaceMember(Arena* arena, ValueNode* object, std::int32_t position, bool append,
                       const KeyRef& key, ValueNode* node) {
  if (!EnsureObject(arena, object)) return nullptr;
  // A key that exists keeps its place, whatever position was asked for. The result is then the old
  // node, and the one passed in has been freed.
  if (ValueNode* old = FindMember(object->value.table, key)) {
    ReplaceMember(arena, old, node);
    return old;
  }
  // Needed only for a new member, because a replacement changes neither the list nor the table.
  if (!ExpandCompact(arena, object)) return nullptr;
  std::int32_t at = append ? object->value.table->count : position;
  return AddNewMember(arena, object, at, key, node) ? node : nullptr;
}

}  // namespace

// Callers have to go on with the returned node, since it differs from the one passed in when the
// key was there already. On nullptr they still own theirs.
ValueNode* PutMember(Arena* arena, ValueNode* object, const KeyRef& key, ValueNode* node) {
  return PlaceMember(arena, object, 0, true, key, node);
}

// position counts from 0 up to the number of members; outside that range a new key is refused with
// nullptr.
ValueNode* InsertMemberAt(Arena* arena, ValueNode* object, std::int32_t position, const KeyRef& key,
                          ValueNode* node) {
  return PlaceMember(arena, object, position, false, key, node);
}

bool DeleteMember(Arena* arena, MemberTable* table, const KeyRef& key, ValueNode** removed) {
  if (!table) return false;
  ValueNode* node = nullptr;
  if (ValueNode** buckets = BucketsOf(table)) {
    // slot is the address of the link that leads to the node, so taking out the first node of a
    // chain works like taking out a later one.
    ValueNode** slot = &buckets[BucketOf(key.hash, table->bucketCount)];
    while (*slot && !SameKey(*slot, key)) slot = &(*slot)->link.next;
    node = *slot;
    if (node) *slot = node->link.next;
  } else {
    node = FindMember(table, key);
  }
  if (!node) return false;
  node->link.next = nullptr;
  // A compact table has only the count in its order list, which DeleteItem lowers.
  if (!IsCompact(table)) --table->count;
  DeleteItem(&table->order, IndexInList(&table->order, node));
  FreeKey(arena, node->key);
  // The node is handed over with its value but without a key, and from here on it is the caller's
  // to free or to place again. Its parent pointer has not been reset.
  node->key = nullptr;
  *removed = node;
  return true;
}

bool AppendItem(Arena* arena, ValueNode* array, ValueNode* node) {
  // A node that isn't an array becomes one here and loses its value, even if the append then
  // fails.
  if (!EnsureArray(arena, array)) return false;
  NodeList* list = array->value.list;
  if (!GrowList(arena, list)) return false;
  SetParent(node, array);
  node->link.next = nullptr;
  // GrowList has made sure of this slot.
  list->items[list->count++] = node;
  return true;
}

// Works on the list alone: the parent and link of the node are left to the caller. A position
// equal to the count appends; -1 means a bad position or no memory, with the list unchanged.
std::int32_t InsertItem(Arena* arena, NodeList* list, std::int32_t position, ValueNode* node) {
  if (position < 0 || position > list->count || !GrowList(arena, list)) return -1;
  MoveItems(list->items + position + 1, list->items + position,
            static_cast<std::size_t>(list->count - position));
  list->items[position] = node;
  ++list->count;
  return position;
}

// Takes the node out of the list without freeing it. From a, b, c position 1 leaves a, c, with the
// third slot set to null and a count of 2.
bool DeleteItem(NodeList* list, std::int32_t position) {
  if (position < 0 || position >= list->count) return false;
  MoveItems(list->items + position, list->items + position + 1,
            static_cast<std::size_t>(list->count - position - 1));
  list->items[--list->count] = nullptr;
  return true;
}

namespace {

bool AdoptElements(Arena* arena, ValueNode* array, PendingChild* children, std::int32_t count) {
  if (!array->value.list) {
    auto* list = static_cast<NodeList*>(arena->Allocate(sizeof(NodeList)));
    if (!list) return false;
    // The number of elements is known, so the list gets just that many slots and isn't grown while
    // it is filled.
    if (!InitExactList(arena, list, count)) {
      arena->Free(list, sizeof(NodeList));
      return false;
    }
    array->value.list = list;
  }
  NodeList* list = array->value.list;
  // The shared empty list has no capacity, so with elements to add it fails this test and
  // AppendItem below replaces it; with none, nothing is written to it.
  if (list->capacity - list->count >= count) {
    for (std::int32_t k = 0; k < count; ++k) {
      ValueNode* node = children[k].node;
      SetParent(node, array);
      node->link.next = nullptr;
      list->items[list->count++] = node;
      // Null marks the node as taken over. After a failure, the entries that still hold a node are
      // the ones the caller has to free.
      children[k].node = nullptr;
    }
    return true;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    if (!AppendItem(arena, array, children[k].node)) return false;
    children[k].node = nullptr;
  }
  return true;
}

// Right only for odd numbers from 3 up, as even divisors aren't tried; AdoptMembers passes no
// others. For 27 the first divisor, 3, settles it; 29 passes 3 and 5 and is prime.
bool IsPrime(std::int32_t odd) {
  for (std::int32_t d = 3; d * d <= odd; d += 2) {
    if (odd % d == 0) return false;
  }
  return true;
}

// Members into a table made for them: room in the order list and buckets for all of them.
bool FillFreshTable(Arena* arena, ValueNode* object, PendingChild* children, std::int32_t count) {
  MemberTable* table = object->value.table;
  for (std::int32_t k = 0; k < count; ++k) {
    ValueNode* node = children[k].node;
    const KeyRef& key = children[k].key;
    ValueNode** head = &table->buckets[BucketOf(key.hash, table->bucketCount)];
    ValueNode* old = *head;
    // Equal keys from the parser can share one text, so the same address proves them equal without
    // comparing units. The null check keeps a key without shared text from matching this way.
    while (old && !(old->key == key.shared && key.shared) && !SameKey(old, key)) {
      old = old->link.next;
    }
    SetParent(node, object);
    if (old) {
      // When a key repeats, the last value wins, in the place of the first. The slot reserved for
      // the repeat stays unused.
      ReplaceMember(arena, old, node);
    } else {
      const char16_t* text = KeyText(arena, key);
      if (!text) return false;
      node->key = text;
      node->link.next = *head;
      *head = node;
      // No growth check is needed: the list was made with a slot for each child, and there is at
      // most one new member a child.
      table->order.items[table->order.count++] = node;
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
    // Hashes 5 and 69 share bit 5, so the second makes this loop run, but it finds no equal hash
    // and the table isn't searched. The keys of earlier children can still be read, since only
    // their nodes were set to null.
    for (std::int32_t j = 0; (seen & bit) && j < k && !repeated; ++j) {
      repeated = children[j].key.hash == key.hash;
    }
    seen |= bit;
    // Equal hashes don't prove equal keys, so the search may still come back empty and the child
    // is then added as new.
    if (ValueNode* old = repeated ? FindMember(table, key) : nullptr) {
      ReplaceMember(arena, old, node);
    } else {
      const char16_t* text = KeyText(arena, key);
      if (!text) return false;
      node->key = text;
      node->link.next = nullptr;
      // Only order.count is raised: a compact table has no count field besides it.
      table->order.items[table->order.count++] = node;
    }
    children[k].node = nullptr;
  }
  return true;
}

// An object without a table gets one of exact size, compact for up to 16 members and with buckets
// above that. An object that has a table already takes its members one by one.
bool AdoptMembers(Arena* arena, ValueNode* object, PendingChild* children, std::int32_t count) {
  if (!object->value.table && count <= kLinearMembers) {
    if (!(object->value.table = NewCompactTable(arena, count))) return false;
    return FillLinearTable(arena, object, children, count);
  }
  if (!object->value.table) {
    // Sized for its members at the table's load factor: the least prime that holds them, so that
    // the buckets spread the hashes well.
    std::int32_t buckets = count * 4 / 3 | 1;
    if (buckets < 3) buckets = 3;
    while (!IsPrime(buckets) ||
           static_cast<std::int32_t>(static_cast<float>(buckets) * kLoadFactor) < count) {
      buckets += 2;
    }
    MemberTable* table = NewTable(arena, buckets, count);
    if (!table) return false;
    object->value.table = table;
    return FillFreshTable(arena, object, children, count);
  }
  for (std::int32_t k = 0; k < count; ++k) {
    // PutMember may grow the table or replace an earlier member; either way the child's node
    // belongs to the object after it succeeds.
    if (!PutMember(arena, object, children[k].key, children[k].node)) return false;
    children[k].node = nullptr;
  }
  return true;
}

}  // namespace

// The container must have its kind set before, because everything that isn't an array is filled as
// an object. Children taken over are set to null in the array passed in, also when a later one
// fails.
bool AdoptChildren(Arena* arena, ValueNode* container, PendingChild* children, std::int32_t count) {
  if (Kind(container) == kArray) return AdoptElements(arena, container, children, count);
  return AdoptMembers(arena, container, children, count);
}

const NodeList* ChildList(const ValueNode* node) {
  if (Kind(node) == kArray) return node->value.list;
  // Works for a compact table as well, since its block begins with this same list. Values without
  // children, and containers that were cleared, give nullptr, so callers have to check.
  if (Kind(node) == kObject && node->value.table) return &node->value.table->order;
  return nullptr;
}

// Counts direct children only, and a missing list counts as none.
std::int32_t ChildCount(const ValueNode* node) {
  const NodeList* list = ChildList(node);
  return list ? list->count : 0;
}

}  // namespace kestrave::json::detail
