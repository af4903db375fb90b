// Arrays, copies between trees, listings, sorting and merging.
#include "json/handle.h"
#include "json/parser.h"
#include "json/path.h"
#include "json/pod_stack.h"
#include "json/sort.h"
#include "json/tape.h"

namespace kestrave::json {

using namespace detail;

namespace {

// Climbs the parent links from node to its root, so the cost is the depth of node. A node counts
// as within itself, and a null node gives false.
bool IsWithin(const ValueNode* node, const ValueNode* ancestor) {
  for (; node; node = Parent(node)) {
    if (node == ancestor) return true;
  }
  return false;
}

// Puts copy under key into object, or frees it.
bool PutCopy(Arena* arena, ValueNode* object, const KeyRef& key, ValueNode* copy) {
  // PutCopy takes over copy whatever the outcome: the object has it on true, and it is freed on
  // false. A caller must not touch it after a failure. A null copy, left by a CopySubtree that
  // failed, also ends as false, so callers can pass that result on unchecked.
  if (copy && PutMember(arena, object, key, copy)) return true;
  FreeSubtree(arena, copy);
  return false;
}

// The array counterpart of PutCopy, with the same ownership: copy is in the array or gone when
// this returns. It also serves for fresh nodes, as in AppendElementW.
bool AppendCopy(Arena* arena, ValueNode* array, ValueNode* copy) {
  if (copy && AppendItem(arena, array, copy)) return true;
  FreeSubtree(arena, copy);
  return false;
}

// The KeyRef points at the node's own key text, so it may be used only as long as node keeps that
// key.
KeyRef KeyOfNode(const ValueNode* node) {
  return KeyRef{node->key, TextLength(node->key), KeyHash(node), nullptr};
}

// A source that lies inside the target would change under the operation: it is read from a
// copy of its own then.
class SafeSource {
 public:
  // Appending the array [1,2] to itself shows the need: source and target are one node, so the
  // elements are read from a private copy and the result is [1,2,1,2]. A null source or target
  // needs no copy and is accepted here, which lets callers construct this first and check
  // afterwards.
  SafeSource(Arena* arena, const ValueNode* source, const ValueNode* target)
      : arena_(arena), source_(source) {
    // When the copy fails, source_ becomes null as well, so get() returns nullptr and the caller
    // gives up instead of reading the live nodes.
    if (source && IsWithin(source, target)) source_ = copy_ = CopySubtree(arena, source);
  }
  // Callers declare their Guard before the SafeSource, so the copy goes back to the arena while
  // the lock is still held.
  ~SafeSource() { FreeSubtree(arena_, copy_); }
  const ValueNode* get() const { return source_; }

 private:
  Arena* arena_;
  const ValueNode* source_;
  ValueNode* copy_ = nullptr;
};

// Copies each child of source into target, by key for objects, appended for arrays.
bool CopyChildrenInto(Arena* arena, ValueNode* target, const ValueNode* source) {
  // Stays true when source has no children: copying nothing is a success.
  bool ok = true;
  VisitChildren(source, [&](const ValueNode* child) {
    ValueNode* copy = CopySubtree(arena, child);
    // The copy is made in the target's arena and handed over at once, so nothing is left to free
    // when a step fails. Children that were put before the failure stay in target.
    ok = Kind(target) == kObject ? PutCopy(arena, target, KeyOfNode(child), copy)
                                 : AppendCopy(arena, target, copy);
    return ok;
  });
  return ok;
}

// One pair of objects being merged. The stack of these replaces recursion, so deeply nested texts
// do not use up the call stack.
struct MergeStep {
  ValueNode* target;
  const ValueNode* source;
  std::int32_t next;  // the source member to merge next
  bool merged;        // whether a member was merged or added so far
};

// Merges the members of the object source into the object target, walking down the members that
// are objects on both sides with a stack of its own. A member merged in place is not copied, and
// one that is put is copied once, so the cost follows the sizes of the two trees and not their
// product. False as soon as a merge fails or an object's members were all skipped.
bool MergeObjects(Arena* arena, ValueNode* target, const ValueNode* source, bool addMissing) {
  PodStack<MergeStep> steps;
  if (!steps.Push({target, source, 0, false})) return false;
  while (true) {
    MergeStep& step = steps.Top();
    // An object without a container and one whose members are all done end the same way. An empty
    // source object therefore merges nothing and yields false.
    const NodeList* members = ChildList(step.source);
    if (!members || step.next >= members->count) {
      bool merged = step.merged;
      steps.Pop();
      // An inner object that merged nothing ends the whole merge. With target {"a":{"x":1},"b":2},
      // source {"a":{"y":1},"b":3} and addMissing off, y is skipped, the step for a ends unmerged,
      // and false is returned before b is reached.
      if (!merged || steps.Empty()) return merged;
      // A merge inside a member counts as one for the object that holds it, otherwise the outer
      // step could end as unmerged.
      steps.Top().merged = true;
      continue;
    }
    // next moves on before any descent, so this step resumes at the following member once the
    // inner object is done.
    const ValueNode* member = Items(members)[step.next++];
    KeyRef key = KeyOfNode(member);
    ValueNode* existing = FindMember(TableOf(step.target), key);
    if (existing && Kind(existing) == kObject && Kind(member) == kObject) {
      // step refers to an entry of the stack and is not used after this Push; the loop fetches Top
      // anew on each round.
      if (!steps.Push({existing, member, 0, false})) return false;
      continue;
    }
    // A skipped member leaves merged as it was, which is how an object with only unknown members
    // comes out as false.
    if (!existing && !addMissing) continue;
    // A member of another kind on either side takes the target member's place.
    if (!PutCopy(arena, step.target, key, CopySubtree(arena, member))) return false;
    step.merged = true;
  }
}

// Merges source (owned: it is put into the tree or freed) into target.
bool Merge(Arena* arena, ValueNode* target, ValueNode* source, bool addMissing) {
  // Unless both sides are objects, there is nothing to merge member by member, so source replaces
  // target under its key in the parent. Merging [1] into a of {"a":5} gives {"a":[1]}. addMissing
  // plays no part here.
  if (Kind(target) != kObject || Kind(source) != kObject) {
    if (target->key && Parent(target)) {
      KeyRef key = KeyOfNode(target);
      return PutCopy(arena, Parent(target), key, source);
    }
    // A root or an array element has no key to be replaced under, so the merge is refused and
    // source, owned here, is freed.
    FreeSubtree(arena, source);
    return false;
  }
  bool result = MergeObjects(arena, target, source, addMissing);
  // MergeObjects put only copies into target, so the parsed tree can go whether or not the merge
  // succeeded.
  FreeSubtree(arena, source);
  return result;
}

// Replaces keys by the member names of an object with a container; returns their count.
template <typename Text, typename Convert>
std::int32_t ListKeys(const ValueNode* node, std::vector<Text>& keys, Convert convert) {
  const MemberTable* table = node && Kind(node) == kObject ? TableOf(node) : nullptr;
  // Two cases return 0: without a table keys stays as it was, while an object whose table is empty
  // replaces keys by an empty list.
  if (!table) return 0;
  const NodeList& order = table->order;
  // Filled aside and moved over at the end, so keys is unchanged if a string or the vector fails
  // to allocate.
  std::vector<Text> listed;
  listed.reserve(static_cast<std::size_t>(order.count));
  for (std::int32_t i = 0; i < order.count; ++i) {
    listed.push_back(convert(TextView(Items(&order)[i]->key)));
  }
  keys = std::move(listed);
  return order.count;
}

// Parses text into a detached object and merges it into the node at path.
bool MergeText(ValueNode* base, Arena* arena, std::u16string_view path, std::u16string_view text,
               bool zeroUnitsFail, std::int32_t options, bool addMissing) {
  // The path is made before the text is parsed, so nodes made for it remain even when the text has
  // an error.
  ValueNode* node = MakeAt(base, path, &arena);
  ValueNode* parsed = node ? NewValueNode(arena, kObject) : nullptr;
  if (!parsed) return false;
  // A value other than an object is put in the target's place as a member.
  if (ParseJsonInside(arena, parsed, text, zeroUnitsFail, options) != 0) {
    // The text was parsed into a node apart from the target, so an error costs only that node and
    // the target keeps its value.
    FreeSubtree(arena, parsed);
    return false;
  }
  return Merge(arena, node, parsed, addMissing);
}

}  // namespace

bool JsonNode::RemoveElementW(std::u16string_view path, std::int32_t index) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  // The kind is tested before value.list is read, because objects use value.table instead.
  if (!node || Kind(node) != kArray || !node->value.list) return false;
  NodeList* list = ChildList(node);
  if (!list || index < 0 || index >= list->count) return false;
  // The pointer is taken before the slot is deleted; afterwards the list no longer leads to this
  // element, and its subtree could not be freed.
  ValueNode* removed = Items(list)[index];
  DeleteItem(list, index);
  FreeSubtree(arena, removed);
  return true;
}

// The widened path is a temporary that lives until the call returns, so the view passed on stays
// valid. The lock is taken once, in the W form.
bool JsonNode::RemoveElementA(std::string_view path, std::int32_t index) {
  return RemoveElementW(Wide(path), index);
}

bool JsonNode::AddMemberCopyW(std::u16string_view path, std::u16string_view key,
                              const JsonNode& source) {
  Guard hold(*this);
  const ValueNode* from = source.GetNode();
  if (!node_ || !from) return false;
  Arena* arena = TreeArena();
  ValueNode* node = MakePath(arena, node_, path);
  // The copy is complete before the member is put, so source may be the very member that is
  // replaced. It is taken after the path was made, so a copy of an ancestor includes nodes made
  // for the path.
  return node && PutCopy(arena, node, KeyOf(key), CopySubtree(arena, from));
}

bool JsonNode::AddMemberCopyA(std::string_view path, std::string_view key, const JsonNode& source) {
  return AddMemberCopyW(Wide(path), Wide(key), source);
}

bool JsonNode::PutMemberCopyW(std::u16string_view path, std::u16string_view key,
                              const JsonNode& source) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  const ValueNode* from = source.GetNode();
  return node && from && PutCopy(arena, node, KeyOf(key), CopySubtree(arena, from));
}

bool JsonNode::PutMemberCopyA(std::string_view path, std::string_view key, const JsonNode& source) {
  return PutMemberCopyW(Wide(path), Wide(key), source);
}

JsonNode JsonNode::AppendElementW(std::u16string_view path, std::int32_t kind) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  ValueNode* element = node ? NewValueNode(arena, kind) : nullptr;
  // A failed append has already freed element, so only the unbound handle is returned.
  return element && AppendCopy(arena, node, element) ? Near(element) : JsonNode();
}

JsonNode JsonNode::AppendElementA(std::string_view path, std::int32_t kind) {
  return AppendElementW(Wide(path), kind);
}

bool JsonNode::AppendCopyW(std::u16string_view path, const JsonNode& source) {
  Guard hold(*this);
  const ValueNode* from = source.GetNode();
  if (!node_ || !from) return false;
  Arena* arena = TreeArena();
  ValueNode* node = MakePath(arena, node_, path);
  return node && AppendCopy(arena, node, CopySubtree(arena, from));
}

bool JsonNode::AppendCopyA(std::string_view path, const JsonNode& source) {
  return AppendCopyW(Wide(path), source);
}

JsonNode JsonNode::InsertElementW(std::u16string_view path, std::int32_t index, std::int32_t kind) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  ValueNode* element = node ? NewValueNode(arena, kind) : nullptr;
  if (!element) return JsonNode();
  // Unlike AppendCopy, InsertItem leaves the element with the caller when it refuses the index or
  // fails, so it is freed here.
  if (!EnsureArray(arena, node) || InsertItem(arena, node->value.list, index, element) < 0) {
    FreeSubtree(arena, element);
    return JsonNode();
  }
  // InsertItem is given the list and not the node that holds it, so the element is tied to its
  // parent here. Without this, GetParent and the walk up to the root would fail.
  SetParent(element, node);
  element->link.next = nullptr;
  return Near(element);
}

JsonNode JsonNode::InsertElementA(std::string_view path, std::int32_t index, std::int32_t kind) {
  return InsertElementW(Wide(path), index, kind);
}

JsonNode JsonNode::GetItemW(std::u16string_view path, std::int32_t index) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  const NodeList* list = node ? ChildList(node) : nullptr;
  // ChildList serves objects as well as arrays, so one range check covers both. -1 does not mean
  // the end here.
  if (!list || index < 0 || index >= list->count) return JsonNode();
  return Near(Items(list)[index]);
}

JsonNode JsonNode::GetItemA(std::string_view path, std::int32_t index) const {
  return GetItemW(Wide(path), index);
}

bool JsonNode::SetElementCopyW(std::u16string_view path, std::int32_t index,
                               const JsonNode& source) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  const ValueNode* from = source.GetNode();
  if (!node || !from) return false;
  // Copied before the node is made an array and before an old element is freed, since source may
  // be the node itself or lie inside it.
  ValueNode* copy = CopySubtree(arena, from);
  if (!copy || !EnsureArray(arena, node) || index < 0) {
    FreeSubtree(arena, copy);
    return false;
  }
  NodeList* list = node->value.list;
  if (index < list->count) {
    ValueNode* old = Items(list)[index];
    Items(list)[index] = copy;
    SetParent(copy, node);
    copy->link.next = nullptr;
    // The old element goes last, when the slot already holds its replacement.
    FreeSubtree(arena, old);
    return true;
  }
  // With one element and index 3, two nulls bring the count to 3 and the copy then lands at index
  // 3. If a null cannot be appended, those added before it stay.
  while (node->value.list->count < index) {
    if (!AppendCopy(arena, node, NewValueNode(arena, kNull))) {
      FreeSubtree(arena, copy);
      return false;
    }
  }
  return AppendCopy(arena, node, copy);
}

bool JsonNode::SetElementCopyA(std::string_view path, std::int32_t index, const JsonNode& source) {
  return SetElementCopyW(Wide(path), index, source);
}

bool JsonNode::AppendElementsA(std::string_view path, const JsonNode& source) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, Wide(path), &arena);
  // Must come before EnsureArray: turning the node into an array may drop the value that source
  // lies in.
  SafeSource safe(arena, source.GetNode(), node);
  const ValueNode* from = safe.get();
  if (!node || !from || Kind(from) != kArray) return false;
  if (!EnsureArray(arena, node) || !from->value.list) return false;
  return CopyChildrenInto(arena, node, from);
}

bool JsonNode::MergeMembersA(std::string_view path, const JsonNode& source) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, Wide(path), &arena);
  SafeSource safe(arena, source.GetNode(), node);
  const ValueNode* from = safe.get();
  if (!node || !from || Kind(from) != kObject) return false;
  // Only a node of another kind is converted; an object keeps its members, and those with the same
  // key are replaced whole. Source {"a":{"y":2}} on target {"a":{"x":1}} gives {"a":{"y":2}},
  // where MergeJson would go into a.
  if (Kind(node) != kObject && !ToObject(arena, node)) return false;
  if (!node->value.table || !from->value.table) return false;
  return CopyChildrenInto(arena, node, from);
}

bool JsonNode::SetCopyW(std::u16string_view path, const JsonNode& source) {
  Guard hold(*this);
  Arena* arena = TreeArena();
  ValueNode* node = MakeAt(node_, path, &arena);
  const ValueNode* from = source.GetNode();
  return node && from && AssignCopy(arena, node, from);
}

bool JsonNode::SetCopyA(std::string_view path, const JsonNode& source) {
  return SetCopyW(Wide(path), source);
}

JsonNode JsonNode::CopyOutW(std::u16string_view path) {
  Guard hold(*this);
  if (!node_) return JsonNode();
  // The path is made in this handle's tree, as by the write operations, so a missing node is
  // created there and then copied.
  ValueNode* node = MakePath(TreeArena(), node_, path);
  Arena* own = node ? Arena::CreateDetached() : nullptr;
  ValueNode* copy = own ? CopySubtree(own, node) : nullptr;
  // Built from the node alone and not by Near, which would hand on this tree's allocator, while
  // the copy belongs to its own.
  return copy ? JsonNode(copy) : JsonNode();
}

JsonNode JsonNode::CopyOutA(std::string_view path) { return CopyOutW(Wide(path)); }

std::int32_t JsonNode::GetKeysW(std::u16string_view path, std::vector<std::u16string>& keys) const {
  Guard hold(*this);
  // Each name is copied into a string of its own, so the list stays valid after the lock is left
  // and the tree changes.
  return ListKeys(ReadAt(node_, path), keys,
                  [](std::u16string_view key) { return std::u16string(key); });
}

std::int32_t JsonNode::GetKeysA(std::string_view path, std::vector<std::string>& keys) const {
  Guard hold(*this);
  // Works on the tree directly instead of through GetKeysW, which would build a UTF-16 string for
  // each name first.
  return ListKeys(ReadAt(node_, Wide(path)), keys, Narrow);
}

std::int32_t JsonNode::GetChildrenW(std::u16string_view path,
                                    std::vector<JsonNode>& children) const {
  Guard hold(*this);
  const ValueNode* node = ReadAt(node_, path);
  const NodeList* list = node ? ChildList(node) : nullptr;
  if (!list || list->count == 0) return 0;
  std::vector<JsonNode> listed;
  listed.reserve(static_cast<std::size_t>(list->count));
  for (std::int32_t i = 0; i < list->count; ++i) listed.push_back(Near(Items(list)[i]));
  children = std::move(listed);
  return list->count;
}

std::int32_t JsonNode::GetChildrenA(std::string_view path, std::vector<JsonNode>& children) const {
  return GetChildrenW(Wide(path), children);
}

bool JsonNode::SortMembersW(std::u16string_view path, std::int32_t descending,
                            std::int32_t ignoreCase) const {
  Guard hold(*this);
  ValueNode* node = ReadAt(node_, path);
  if (!node || Kind(node) != kObject) return false;
  auto compareKeys = ignoreCase ? platform::CompareTextNoCase : platform::CompareText;
  // Only bit 0 counts: 2 sorts ascending, 3 descending.
  bool swapped = descending & 1;
  // A lazy object is first tried as it is; only when that does not succeed does the sort go on to
  // the member table.
  if (IsLazy(node) && SortLazyMembers(node, compareKeys, swapped)) return true;
  // Besides catching a failure, this call has to come before value.table is read below.
  if (!TableOf(node)) return false;
  SortList(&node->value.table->order, [&](const ValueNode* a, const ValueNode* b) {
    // Descending order swaps the arguments rather than negating the result, so equal keys still
    // compare as 0.
    return swapped ? compareKeys(b->key, a->key) : compareKeys(a->key, b->key);
  });
  return true;
}

bool JsonNode::SortMembersA(std::string_view path, std::int32_t descending,
                            std::int32_t ignoreCase) const {
  return SortMembersW(Wide(path), descending, ignoreCase);
}

void JsonNode::SortW(std::u16string_view path, CompareFn compare, std::intptr_t value) const {
  Guard hold(*this);
  ValueNode* node = ReadAt(node_, path);
  if (!node || !compare) return;
  NodeList* list = ChildList(node);
  // These two handles are rebound for each comparison, so compare must not keep references to them
  // after it returns. It runs with this handle's lock held, and must not add or remove children of
  // the node being sorted.
  JsonNode first, second;
  SortList(list, [&](ValueNode* a, ValueNode* b) {
    first.Bind(a);
    second.Bind(b);
    return compare(first, second, value);
  });
}

void JsonNode::SortA(std::string_view path, CompareFn compare, std::intptr_t value) const {
  SortW(Wide(path), compare, value);
}

bool JsonNode::MergeJsonW(std::u16string_view path, std::u16string_view json, std::int32_t options,
                          bool addMissing) {
  Guard hold(*this);
  // The true makes a W text of zero units an error; the GBK form passes false.
  return MergeText(node_, TreeArena(), path, json, true, options, addMissing);
}

bool JsonNode::MergeJsonA(std::string_view path, std::string_view json, std::int32_t options,
                          bool addMissing) {
  Guard hold(*this);
  return MergeText(node_, TreeArena(), Wide(path), Wide(json), false, options, addMissing);
}

}  // namespace kestrave::json
