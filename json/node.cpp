// Handle and lock operations, kinds and counts, members, readings and setters.
#include <cmath>

#include "json/handle.h"
#include "json/number.h"
#include "json/parser.h"
#include "json/path.h"
#include "json/tape.h"
#include "json/writer.h"

namespace kestrave::json {

using namespace detail;

namespace {

// Widens byte by byte, one char to one UTF-16 unit, so it fits only ASCII input such as the number
// texts that TextOf passes.
std::u16string Ascii16(std::string_view chars) {
  return std::u16string(chars.begin(), chars.end());
}

// A missing node, a null and a container all give the empty string, so a caller can't tell them
// from an empty string value.
std::u16string TextOf(const ValueNode* node, bool numbersOnly) {
  if (!node) return {};
  StringBuffer text;
  switch (Kind(node)) {
    case kDouble:
    case kInteger: {
      // The number's text may lie in this local buffer, so it is copied into the result before the
      // buffer goes out of scope.
      NumberBuffer buffer;
      return Ascii16(NumberText(node, buffer));
    }
    case kBoolean:
      return node->value.flag ? u"true" : u"false";
    case kString:
      // numbersOnly drops strings but nothing else: a boolean still gives "true" or "false" under
      // it.
      return numbersOnly ? std::u16string() : std::u16string(StringText(node, text));
    default:
      return {};
  }
}

// TextOf in GBK, converted from the stored text in one step.
std::string NarrowTextOf(const ValueNode* node, bool numbersOnly) {
  if (!node) return {};
  StringBuffer text;
  switch (Kind(node)) {
    case kDouble:
    case kInteger: {
      NumberBuffer buffer;
      return std::string(NumberText(node, buffer));
    }
    case kBoolean:
      return node->value.flag ? "true" : "false";
    case kString:
      return numbersOnly ? std::string() : Narrow(StringText(node, text));
    default:
      return {};
  }
}

// The text of a scalar's cell, as TextOf gives it for the node the cell unfolds to: a string's
// and a literal's units as they are, a packed number and a boolean through a node of the value.
template <typename Text, typename OfNode, typename OfUnits>
Text CellTextOf(const TapeLeaf& leaf, OfNode ofNode, OfUnits ofUnits) {
  const TapeCell* cell = leaf.cell;
  // With neither a node nor a cell found, the callers end up here, and the result is the empty
  // string.
  if (!cell) return {};
  const std::int32_t kind = CellKind(cell);
  // These cells have their characters ready, so the units are handed on directly. A number with
  // kInlineText set goes on below, because its body holds the packed value instead of units.
  if (kind == kString || ((kind == kDouble || kind == kInteger) && !(cell->head & kInlineText))) {
    return ofUnits(CellText(cell, leaf.texts));
  }
  // A zeroed node on the stack is enough for ofNode to format from: it belongs to no arena, is
  // linked to no parent and needs no freeing.
  ValueNode scalar{};
  SetKind(&scalar, kind);
  if (kind == kBoolean) {
    // A boolean cell keeps its value in bit 8 of the head, above the low byte: a head with 0x100
    // set gives 1, otherwise 0.
    scalar.value.flag = static_cast<std::int32_t>(cell->head >> 8 & 1);
  } else {
    scalar.value.bits = cell->body;
  }
  // Strings have returned above, so the numbersOnly argument makes no difference for what arrives
  // here.
  return ofNode(&scalar, false);
}

// Makes the path, then puts a new node of the kind under the key: appended, or a new key
// inserted at position.
ValueNode* NewMemberAt(ValueNode* base, Arena* arena, std::u16string_view path, bool append,
                       std::int32_t position, std::u16string_view key, std::int32_t kind) {
  ValueNode* node = MakePath(arena, base, path);
  // The path is made before the member. NewValueNode refuses a kind outside kNull to kObject, and
  // the result is then nullptr although the path has been made.
  ValueNode* member = node ? NewValueNode(arena, kind) : nullptr;
  if (!member) return nullptr;
  KeyRef ref = KeyOf(key);
  ValueNode* placed = append ? PutMember(arena, node, ref, member)
                             : InsertMemberAt(arena, node, position, ref, member);
  // A null result means that no table took the member, so it still belongs to this function and
  // has to go back to the arena.
  if (!placed) FreeSubtree(arena, member);
  return placed;
}

}  // namespace

JsonNode::JsonNode() noexcept = default;

JsonNode::JsonNode(ValueNode* node) { Bind(node); }

// Copies share the node and the arena pointer but not the lock: each handle has its own.
JsonNode::JsonNode(const JsonNode& other) { BindIn(other.node_, other.tree_); }

JsonNode& JsonNode::operator=(const JsonNode& other) {
  if (this != &other) BindIn(other.node_, other.tree_);
  return *this;
}

// Only the two pointers move. The source ends up unbound, while its lock, if it has one, stays
// with it and is deleted by its own destructor.
JsonNode::JsonNode(JsonNode&& other) noexcept : node_(other.node_), tree_(other.tree_) {
  other.node_ = nullptr;
  other.tree_ = nullptr;
}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept {
  if (this != &other) {
    node_ = other.node_;
    tree_ = other.tree_;
    other.node_ = nullptr;
    other.tree_ = nullptr;
  }
  return *this;
}

JsonNode::~JsonNode() { Destroy(); }

// Gives up the lock and nothing else. The handle doesn't own its node, so the tree lives on when
// the last handle to it goes.
void JsonNode::Destroy() {
  if (lockReady_) DeleteLock();
}

// Makes a second handle to the same node, not a copy of the subtree: a value set through either
// one is seen through both.
JsonNode JsonNode::Clone() const { return Near(node_); }

// Calling it again is harmless: the flag keeps a lock in use from being initialised a second time.
void JsonNode::InitLock() const {
  if (lockReady_) return;
  lock_.Init();
  lockReady_ = 1;
}

void JsonNode::DeleteLock() const {
  if (lockReady_) lock_.Delete();
  // Clearing the flag lets Destroy run more than once, for instance by an explicit call and then
  // from the destructor, with a single Delete.
  lockReady_ = 0;
}

// The storage is returned even when the lock isn't ready, so the flag beside it has to be checked
// first.
LockState JsonNode::GetLock() const { return LockState{lockReady_ != 0, lock_.Storage()}; }

std::int32_t JsonNode::IsLockReady() const { return lockReady_; }

bool JsonNode::IsBound() const { return node_ != nullptr; }

ValueNode* JsonNode::GetNode() const { return node_; }

void JsonNode::Bind(ValueNode* node) { BindIn(node, nullptr); }

// Node and arena change together under the guard. tree must be the arena of node's own tree, or
// nullptr to have TreeArena look it up when it is first needed.
void JsonNode::BindIn(ValueNode* node, Arena* tree) {
  Guard hold(*this);
  node_ = node;
  tree_ = tree;
}

// Passes on the known arena, so the new handle needn't climb to the root for it. node must
// therefore belong to the same tree as this handle.
JsonNode JsonNode::Near(ValueNode* node) const {
  JsonNode handle;
  handle.BindIn(node, tree_);
  return handle;
}

Arena* JsonNode::TreeArena() const {
  // ArenaOf walks the parent links up to the root, which holds the arena pointer. The result is
  // kept in tree_, so deep nodes pay for the walk once per binding. An unbound handle gets
  // nullptr.
  if (!tree_ && node_) tree_ = ArenaOf(node_);
  return tree_;
}

std::u16string JsonNode::ToJsonW(std::u16string_view path, bool pretty, bool escape,
                                 std::int32_t capacity) const {
  Guard hold(*this);
  std::u16string out;
  // A path that leads nowhere leaves out empty, which differs from the text of a JSON null.
  if (const ValueNode* node = ReadAt(node_, path)) {
    WriteJson(node, pretty, escape, capacity, out);
  }
  return out;
}

std::string JsonNode::ToJsonA(std::string_view path, bool pretty, bool escape,
                              std::int32_t capacity) const {
  // The conversion works on the returned string, after ToJsonW has released its guard.
  return Narrow(ToJsonW(Wide(path), pretty, escape, capacity));
}

std::int32_t JsonNode::GetTypeW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  return node ? Kind(node) : kAbsent;
}

std::int32_t JsonNode::GetTypeA(std::string_view path) const { return GetTypeW(Wide(path)); }

JsonNode JsonNode::GetParentW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  // The root has no parent, so asking for it gives an unbound handle, just as a missing path does.
  return node && Parent(node) ? Near(Parent(node)) : JsonNode();
}

JsonNode JsonNode::GetParentA(std::string_view path) const { return GetParentW(Wide(path)); }

std::int32_t JsonNode::GetCountW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  // 0 stands for a missing path as well as for an empty container; GetTypeW tells them apart.
  return node ? ChildCount(node) : 0;
}

std::int32_t JsonNode::GetCountA(std::string_view path) const { return GetCountW(Wide(path)); }

bool JsonNode::RemoveMemberW(std::u16string_view path, std::u16string_view key) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  ValueNode* removed = nullptr;
  // The kind is tested before TableOf, since only an object's value is a member table.
  // DeleteMember hands the unlinked member back through removed.
  if (!node || Kind(node) != kObject || !DeleteMember(arena, TableOf(node), KeyOf(key), &removed)) {
    return false;
  }
  // The member is out of the table by now, so freeing it with all its descendants leaves no link
  // to it there.
  FreeSubtree(arena, removed);
  return true;
}

bool JsonNode::RemoveMemberA(std::string_view path, std::string_view key) {
  return RemoveMemberW(Wide(path), Wide(key));
}

void JsonNode::ClearW(std::u16string_view path) {
  Guard hold(*this);
  if (!node_) return;
  Arena* arena = TreeArena();
  // ClearValue frees the content but leaves the kind, except that a number turns into null,
  // because a number without its text couldn't be written out.
  if (ValueNode* node = MakePath(arena, node_, path)) ClearValue(arena, node);
}

void JsonNode::ClearA(std::string_view path) { ClearW(Wide(path)); }

// The node comes from this tree's arena but hangs under no parent yet, so the caller has to attach
// or free it. A number starts as 0 and a container starts empty.
ValueNode* JsonNode::NewNode(std::int32_t kind) {
  Guard hold(*this);
  return node_ ? NewValueNode(TreeArena(), kind) : nullptr;
}

JsonNode JsonNode::AddMemberW(std::u16string_view path, std::u16string_view key,
                              std::int32_t kind) {
  Guard hold(*this);
  // The position 0 is a filler: NewMemberAt ignores it when appending.
  ValueNode* member = node_ ? NewMemberAt(node_, TreeArena(), path, true, 0, key, kind) : nullptr;
  return member ? Near(member) : JsonNode();
}

JsonNode JsonNode::AddMemberA(std::string_view path, std::string_view key, std::int32_t kind) {
  return AddMemberW(Wide(path), Wide(key), kind);
}

JsonNode JsonNode::InsertMemberW(std::u16string_view path, std::int32_t position,
                                 std::u16string_view key, std::int32_t kind) {
  Guard hold(*this);
  ValueNode* member =
      node_ ? NewMemberAt(node_, TreeArena(), path, false, position, key, kind) : nullptr;
  // A plain JsonNode is returned on failure, since Near(nullptr) would still carry the arena of
  // this tree.
  return member ? Near(member) : JsonNode();
}

JsonNode JsonNode::InsertMemberA(std::string_view path, std::int32_t position, std::string_view key,
                                 std::int32_t kind) {
  return InsertMemberW(Wide(path), position, Wide(key), kind);
}

JsonNode JsonNode::GetMemberW(std::u16string_view path, std::u16string_view key) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  // Keys are looked up in objects only: an array or a scalar at the path gives an unbound handle.
  if (!node || Kind(node) != kObject) return JsonNode();
  ValueNode* member = FindMember(TableOf(node), KeyOf(key));
  return member ? Near(member) : JsonNode();
}

JsonNode JsonNode::GetMemberA(std::string_view path, std::string_view key) const {
  return GetMemberW(Wide(path), Wide(key));
}

std::u16string JsonNode::GetKeyW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  return node ? std::u16string(TextView(node->key)) : std::u16string();
}

std::string JsonNode::GetKeyA(std::string_view path) const { return Narrow(GetKeyW(Wide(path))); }

bool JsonNode::ExistsW(std::u16string_view path) const {
  Guard hold(*this);
  int segments = 0;
  const ValueNode* node = ReadAt(node_, path, &segments);
  // A path without segments names no member, so it gives false even when the handle itself is
  // bound.
  return node && segments > 0;
}

bool JsonNode::ExistsA(std::string_view path) const { return ExistsW(Wide(path)); }

JsonNode JsonNode::GetOrCreateW(std::u16string_view path) {
  Guard hold(*this);
  ValueNode* node = node_ ? MakePath(TreeArena(), node_, path) : nullptr;
  return node ? Near(node) : JsonNode();
}

JsonNode JsonNode::GetOrCreateA(std::string_view path) { return GetOrCreateW(Wide(path)); }

bool JsonNode::MakeObjectW(std::u16string_view path, std::int32_t bucketCount) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  // ToObject clears the node first, so an existing object loses its members instead of being kept.
  // If the new table can't be allocated, the old value is gone all the same.
  return node && ToObject(arena, node, bucketCount);
}

bool JsonNode::MakeObjectA(std::string_view path, std::int32_t bucketCount) {
  return MakeObjectW(Wide(path), bucketCount);
}

bool JsonNode::MakeArrayW(std::u16string_view path, std::int32_t capacity) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  // As with MakeObjectW, an array already there is emptied; capacity only sizes the new list.
  return node && ToArray(arena, node, capacity);
}

bool JsonNode::MakeArrayA(std::string_view path, std::int32_t capacity) {
  return MakeArrayW(Wide(path), capacity);
}

// The setters: make the path, then give the node reached its new value.
#define KESTRAVE_SETTER(NameW, NameA, Type, Assign)            \
  bool JsonNode::NameW(std::u16string_view path, Type value) { \
    Guard hold(*this);                                         \
    if (!node_) return false;                                  \
    Arena* arena = TreeArena();                                \
    ValueNode* node = MakePath(arena, node_, path);            \
    return node && Assign(arena, node, value);                 \
  }                                                            \
  bool JsonNode::NameA(std::string_view path, Type value) { return NameW(Wide(path), value); }

// Any nonzero flag is stored as 1, so SetBoolW(path, 5) reads back as 1. SetDoubleW returns false
// for NaN and the infinities and leaves the node's value alone, though the path has been made by
// then. The 32-bit setter widens to 64 bits and shares AssignInteger.
KESTRAVE_SETTER(SetBoolW, SetBoolA, std::int32_t, AssignBool)
KESTRAVE_SETTER(SetDoubleW, SetDoubleA, double, AssignDouble)
KESTRAVE_SETTER(SetInt64W, SetInt64A, std::int64_t, AssignInteger)
KESTRAVE_SETTER(SetInt32W, SetInt32A, std::int32_t, AssignInteger)
#undef KESTRAVE_SETTER

bool JsonNode::SetStringW(std::u16string_view path, std::u16string_view text) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  // AssignString releases the old value before it stores the new one, so text must not be a view
  // of this node's own stored characters.
  return node && AssignString(arena, node, CutAtNul(text));
}

bool JsonNode::SetStringA(std::string_view path, std::string_view text) {
  return SetStringW(Wide(path), Wide(text));
}

bool JsonNode::SetNullW(std::u16string_view path) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  if (node) AssignNull(arena, node);
  // AssignNull allocates nothing and can't fail, so reaching the node is the whole test of
  // success.
  return node != nullptr;
}

bool JsonNode::SetNullA(std::string_view path) { return SetNullW(Wide(path)); }

namespace {

// A node with a parent is parsed in place inside its tree, while a root goes through ParseJson.
// Both report success as 0. The position that ParseJson fills in is dropped, so callers learn only
// whether it worked.
bool ParseAt(ValueNode* base, Arena* arena, std::u16string_view path, std::u16string_view json,
             bool zeroUnitsFail, std::int32_t options) {
  ValueNode* node = MakePath(arena, base, path);
  if (!node) return false;
  if (Parent(node)) return ParseJsonInside(arena, node, json, zeroUnitsFail, options) == 0;
  std::int32_t position = 0;
  return ParseJson(arena, node, json, zeroUnitsFail, options, &position) == 0;
}

}  // namespace

bool JsonNode::SetJsonW(std::u16string_view path, std::u16string_view json, std::int32_t options) {
  Guard hold(*this);
  return node_ && ParseAt(node_, TreeArena(), path, json, true, options);
}

// Does not forward to SetJsonW like the other narrow forms, because the two pass different values
// for zeroUnitsFail: true for wide input, false for narrow.
bool JsonNode::SetJsonA(std::string_view path, std::string_view json, std::int32_t options) {
  Guard hold(*this);
  return node_ && ParseAt(node_, TreeArena(), Wide(path), Wide(json), false, options);
}

std::u16string JsonNode::GetNumberTextW(std::u16string_view path) const {
  Guard hold(*this);
  // A string gives the empty text here even if it holds digits, such as "12"; GetTextW returns it.
  return TextOf(ReadAt(node_, path), true);
}

std::string JsonNode::GetNumberTextA(std::string_view path) const {
  Guard hold(*this);
  return NarrowTextOf(ReadAt(node_, Wide(path)), true);
}

std::u16string JsonNode::GetTextW(std::u16string_view path) const {
  Guard hold(*this);
  TapeLeaf leaf;
  // ReadAt either returns a node or describes a tape cell in leaf. The cell is read directly, so
  // fetching the text of a scalar needs no node made for it.
  if (const ValueNode* node = ReadAt(node_, path, nullptr, &leaf)) return TextOf(node, false);
  return CellTextOf<std::u16string>(
      leaf, TextOf, [](std::u16string_view units) { return std::u16string(units); });
}

std::string JsonNode::GetTextA(std::string_view path) const {
  Guard hold(*this);
  TapeLeaf leaf;
  if (const ValueNode* node = ReadAt(node_, Wide(path), nullptr, &leaf)) {
    return NarrowTextOf(node, false);
  }
  // Narrow converts the cell's units straight to the result, with no UTF-16 string built in
  // between.
  return CellTextOf<std::string>(leaf, NarrowTextOf, Narrow);
}

bool JsonNode::GetBoolW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  if (!node) return false;
  switch (Kind(node)) {
    case kDouble:
      // Doubles within 1e-7 of zero count as false: 0.00000005 gives false, while 0.5 and -0.5
      // give true.
      return std::fabs(NumberAsDouble(node)) > 1e-7;
    case kInteger:
      // Only the low 32 bits are tested, in line with GetInt32W: 4294967296 has them all zero and
      // reads as false.
      return static_cast<std::uint32_t>(NumberAsInt64(node)) != 0;
    case kBoolean:
      return node->value.flag != 0;
    default:
      // Strings aren't parsed here, unlike in the number getters, so even "true" and "1" give
      // false.
      return false;
  }
}

bool JsonNode::GetBoolA(std::string_view path) const { return GetBoolW(Wide(path)); }

double JsonNode::GetDoubleW(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  if (!node) return 0;
  StringBuffer text;
  switch (Kind(node)) {
    case kDouble:
    case kInteger:
      return NumberAsDouble(node);
    case kBoolean:
      return node->value.flag ? 1.0 : 0.0;
    case kString:
      // Leading blanks are skipped and reading stops where the number ends: " -3.5e2kg" gives
      // -350, and "abc" gives 0.
      return ReadDoublePrefix(StringText(node, text));
    default:
      return 0;
  }
}

double JsonNode::GetDoubleA(std::string_view path) const { return GetDoubleW(Wide(path)); }

std::int64_t JsonNode::GetInt64W(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  if (!node) return 0;
  StringBuffer text;
  switch (Kind(node)) {
    case kDouble:
    case kInteger:
      return NumberAsInt64(node);
    case kBoolean:
      return node->value.flag;
    case kString:
      // Takes whole digits only: "12.9" gives 12, and "1e3" gives 1 where GetDoubleW gives 1000.
      // Values out of range stop at the limit, so "9223372036854775808" gives 9223372036854775807.
      return ReadInt64Prefix(StringText(node, text));
    default:
      return 0;
  }
}

std::int64_t JsonNode::GetInt64A(std::string_view path) const { return GetInt64W(Wide(path)); }

std::int32_t JsonNode::GetInt32W(std::u16string_view path) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  if (!node) return 0;
  StringBuffer text;
  switch (Kind(node)) {
    case kDouble:
    case kInteger:
      // Keeps the low 32 bits instead of saturating: 4294967297 gives 1, and 3000000000 gives
      // -1294967296.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(NumberAsInt64(node)));
    case kBoolean:
      return node->value.flag;
    case kString:
      // ReadInt32 differs from the 64-bit reader in two ways. It skips no leading blanks, so " 5"
      // gives 0 where GetInt64W gives 5, and it wraps in unsigned arithmetic, so "4294967297"
      // gives 1.
      return ReadInt32(StringText(node, text));
    default:
      return 0;
  }
}

std::int32_t JsonNode::GetInt32A(std::string_view path) const { return GetInt32W(Wide(path)); }

}  // namespace kestrave::json
