// Paths below a handle's node: a.b[2].c, x[0][1], a\.b; reading them and making them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/tree.h"

namespace kestrave::json::detail {

struct PathSegment {
  bool isIndex;
  std::int32_t index;  // -1 for []
  std::u16string_view key;
};

// Splits a path into segments, one at a time. The path's escapes are resolved into a buffer of
// the reader's own, so the keys handed out stay valid as long as the reader.
class PathReader {
 public:
  explicit PathReader(std::u16string_view path);
  PathReader(const PathReader&) = delete;
  PathReader& operator=(const PathReader&) = delete;
  bool Next(PathSegment* segment);

 private:
  static constexpr std::size_t kLocal = 64;
  std::u16string_view Text(std::size_t from, std::size_t count) const {
    return std::u16string_view(text_ + from, count);
  }

  char16_t local_[kLocal];
  std::u16string spill_;
  char16_t* text_;
  std::size_t size_ = 0;
  std::u16string_view in_;
  std::size_t read_ = 0;
  std::size_t d_ = 0, b_ = 0;
  bool bracket_ = false;
  bool done_ = false;
};

struct TapeCell;

// A scalar read from a tape: its cell and the tape's text area.
struct TapeLeaf {
  const TapeCell* cell = nullptr;
  const char16_t* texts = nullptr;
};

// Follows a path without changing anything; nullptr when it cannot be followed. segments, when
// given, receives the number of segments the path had. leaf, when given, receives a
// scalar the path ends at when its last step is a member of a small lazy object, which is then
// read from the tape instead of being unfolded (nullptr is returned then).
ValueNode* ReadPath(ValueNode* start, std::u16string_view path, int* segments = nullptr,
                    TapeLeaf* leaf = nullptr);
// The same from a handle's node, which may be none.
inline ValueNode* ReadAt(ValueNode* start, std::u16string_view path, int* segments = nullptr,
                         TapeLeaf* leaf = nullptr) {
  return start ? ReadPath(start, path, segments, leaf) : nullptr;
}
// Follows a path, making what is missing; nullptr only when memory runs out.
ValueNode* MakePath(Arena* arena, ValueNode* start, std::u16string_view path);
// The same from a handle's node, which may be none. *arena is the tree's allocator, looked up
// when it is nullptr.
inline ValueNode* MakeAt(ValueNode* start, std::u16string_view path, Arena** arena) {
  if (!start) return nullptr;
  if (!*arena) *arena = ArenaOf(start);
  return MakePath(*arena, start, path);
}

}  // namespace kestrave::json::detail
