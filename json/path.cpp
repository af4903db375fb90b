/*
 * Splits a path text into member and index steps and walks a JSON tree along them, either only
 * reading or making what is missing. PathReader copies the text without its escapes and hands out
 * one segment per Next call, its keys being views into that copy. ReadPath looks one segment ahead
 * to know the last step, while MakePath takes each segment as it comes and has every node on the
 * way made into the container that the step needs.
 */
#include "json/path.h"

#include "json/handle.h"
#include "json/number.h"
#include "json/tape.h"

namespace kestrave::json::detail {

namespace {

// A backslash before any other unit is an ordinary unit of the name and stays in it.
bool IsPathEscape(char16_t c) { return c == u'.' || c == u'[' || c == u']' || c == u'\\'; }

ValueNode* ChildAt(const ValueNode* node, std::int32_t index) {
  const NodeList* list = ChildList(node);
  if (!list || index < 0 || index >= list->count) return nullptr;
  return Items(list)[index];
}

ValueNode* MakeMember(Arena* arena, ValueNode* node, std::u16string_view key) {
  if (!EnsureObject(arena, node)) return nullptr;
  KeyRef ref = MakeKey(key);
  if (ValueNode* member = FindMember(node->value.table, ref)) return member;
  ValueNode* member = NewValueNode(arena, kNull);
  if (!member) return nullptr;
  // The new null member belongs to the tree only once PutMember has taken it, so it is freed here
  // when that fails.
  ValueNode* placed = PutMember(arena, node, ref, member);
  if (!placed) FreeSubtree(arena, member);
  return placed;
}

ValueNode* MakeElement(Arena* arena, ValueNode* node, std::int32_t index, bool first) {
  // For [] below the first step the count is taken before EnsureArray can change the node, for a
  // leading [] after it.
  if (index < 0 && !first) index = ChildCount(node);
  if (!EnsureArray(arena, node)) return nullptr;
  if (index < 0) index = ChildCount(node);
  // The gap is filled with nulls: index 3 in an array of one element appends three.
  while (ChildCount(node) <= index) {
    ValueNode* element = NewValueNode(arena, kNull);
    if (!element) return nullptr;
    if (!AppendItem(arena, node, element)) {
      FreeSubtree(arena, element);
      return nullptr;
    }
  }
  return Items(node->value.list)[index];
}

}  // namespace

// A W path, like every W text, ends at its first NUL unit.
PathReader::PathReader(std::u16string_view path) : text_(local_), in_(CutAtNul(path)) {
  // No round of Next writes more units than it reads, so the path's own length is room enough.
  if (path.size() > kLocal) {
    spill_.resize(path.size());
    text_ = spill_.data();
  }
}

// Scans on from where the last segment ended; the separators stay in text_ so that the
// positions d_ and b_ index it as they would index the path with its escapes removed.
bool PathReader::Next(PathSegment* segment) {
  while (!done_) {
    if (read_ >= in_.size()) {
      done_ = true;
      if (size_ > d_) {
        *segment = {false, 0, Text(d_, size_ - d_)};
        return true;
      }
      return false;
    }
    char16_t c = in_[read_];
    if (c == u'\\' && read_ + 1 < in_.size() && IsPathEscape(in_[read_ + 1])) {
      text_[size_++] = in_[read_ + 1];
      read_ += 2;
      continue;
    }
    std::size_t j = size_;
    text_[size_++] = c;
    ++read_;
    if (c == u'.' || c == u'[') {
      // Empty names make no segment, so a..b has two, and the dot behind a ] adds none.
      bool made = j > d_;
      if (made) *segment = {false, 0, Text(d_, j - d_)};
      d_ = j + 1;
      if (c == u'[') {
        b_ = j + 1;
        bracket_ = true;
      }
      if (made) return true;
    } else if (c == u']') {
      d_ = j + 1;
      if (bracket_) {
        std::u16string_view digits = Text(b_, j - b_);
        *segment = {true, digits.empty() ? -1 : ReadInt32(digits), {}};
        return true;
      }
    }
  }
  return false;
}

ValueNode* ReadPath(ValueNode* start, std::u16string_view path, int* segments, TapeLeaf* leaf) {
  if (segments) *segments = 0;
  if (leaf) *leaf = {};
  ValueNode* node = start;
  PathReader reader(path);
  PathSegment segment, next;
  for (bool more = reader.Next(&segment); more; segment = next) {
    more = reader.Next(&next);
    if (segments) ++*segments;
    // After a dead end the loop runs on only to count the remaining segments.
    if (!node) continue;
    if (segment.isIndex) {
      node =
          (Kind(node) == kArray || Kind(node) == kObject) ? ChildAt(node, segment.index) : nullptr;
      continue;
    }
    if (Kind(node) != kObject) {
      node = nullptr;
      continue;
    }
    if (leaf && !more && IsLazy(node) &&
        ContainerCount(LazyCell(node)) <= static_cast<std::uint32_t>(kSmallObject)) {
      const TapeCell* cell = MemberCell(LazyCell(node), segment.key);
      // A missing member also ends here, with a null cell in leaf; a cell of kind kArray or above
      // goes on to FindMember.
      if (!cell || CellKind(cell) < kArray) {
        *leaf = {cell, TapeOf(LazyCell(node))->texts};
        return nullptr;
      }
    }
    node = FindMember(TableOf(node), MakeKey(segment.key));
  }
  return node;
}

// An empty path gives start itself. Nodes made before a failure stay in the tree.
ValueNode* MakePath(Arena* arena, ValueNode* start, std::u16string_view path) {
  ValueNode* node = start;
  PathReader reader(path);
  PathSegment segment;
  bool first = true;
  while (node && reader.Next(&segment)) {
    node = segment.isIndex ? MakeElement(arena, node, segment.index, first)
                           : MakeMember(arena, node, segment.key);
    first = false;
  }
  return node;
}

}  // namespace kestrave::json::detail
