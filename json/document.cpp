// Documents: the owner of a tree, its reset, close and parse.
#include "json/handle.h"
#include "json/parser.h"
#include "json/spans.h"

namespace kestrave::json {

using namespace detail;

namespace {

// The same value as the parser's out of memory code, so callers see one code whether the new tree
// or the parse ran out.
constexpr std::int32_t kNoMemory = -3;

Arena* AsArena(void* arena) { return static_cast<Arena*>(arena); }

// A new tree whose root is an empty object, or nullptr.
ValueNode* NewRoot(Arena** arena) {
  *arena = Arena::Create();
  if (!*arena) return nullptr;
  ValueNode* root = NewValueNode(*arena, kObject);
  if (!root) {
    // Without a root nobody would own the arena, so it is released here; the caller gets both or
    // neither.
    Arena::Release(*arena);
    *arena = nullptr;
  }
  return root;
}

// Either pointer may be null. Success is written too, as code 0, so a value left from an earlier
// call does not linger.
bool Report(std::int32_t code, std::int32_t position, std::int32_t* errorCode,
            std::int32_t* errorPosition) {
  if (errorCode) *errorCode = code;
  if (errorPosition) *errorPosition = position;
  return code == 0;
}

}  // namespace

void PrepareHeap() { platform::PrepareHeap(); }
void ReleaseConstants() {
  platform::ReleaseConstants();
  Arena::ReleaseDetached();
  ReleaseKept();
}
std::size_t MappedBytes() { return MappedSpanBytes(); }
std::size_t KeptBytes() { return KeptSpanBytes(); }
void ReleaseKept() {
  ReleaseKeptSpans();
  Arena::ReleaseKeptChunk();
}

JsonObject::JsonObject() noexcept = default;

JsonObject::JsonObject(JsonObject&& other) noexcept : JsonNode(std::move(other)) {
  // The base constructor moved only the JsonNode part, so arena_ is still there to take. It must
  // then be cleared in other, or both destructors would release the same tree.
  arena_ = other.arena_;
  other.arena_ = nullptr;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  // Moving a document onto itself must do nothing, since ReleaseTree would free the tree about to
  // be taken. Each document keeps its own lock.
  if (this != &other) {
    ReleaseTree();
    node_ = other.node_;
    tree_ = other.tree_;
    arena_ = other.arena_;
    other.node_ = nullptr;
    other.tree_ = nullptr;
    other.arena_ = nullptr;
  }
  return *this;
}

JsonObject::~JsonObject() { Destroy(); }

void JsonObject::Destroy() {
  Close();
  // Close skips a document whose lock was never set up, such as one that only received its tree by
  // move assignment; its tree is released here. After a full Close arena_ is already null.
  ReleaseTree();
  JsonNode::Destroy();
}

JsonNode JsonObject::Clone() const { return Near(node_); }

// Handles on nodes of this tree are left dangling, so they must not be used afterwards.
void JsonObject::ReleaseTree() {
  Arena::Release(AsArena(arena_));
  arena_ = nullptr;
  node_ = nullptr;
  tree_ = nullptr;
}

std::size_t JsonObject::HeapBytes() const {
  Guard hold(*this);
  return arena_ ? AsArena(arena_)->HeapBytes() : 0;
}

void JsonObject::Close() {
  if (!node_ || !lockReady_) return;
  {
    // The inner block ends the Guard before DeleteLock, as the lock must not be deleted while it
    // is held.
    Guard hold(*this);
    ReleaseTree();
  }
  DeleteLock();
}

bool JsonObject::ResetW() {
  Guard hold(*this);
  return NewTree();
}

bool JsonObject::NewTree() {
  Arena* arena = nullptr;
  ValueNode* root = NewRoot(&arena);
  if (!root) return false;
  ReleaseTree();
  arena_ = arena;
  node_ = root;
  tree_ = arena;
  return true;
}

bool JsonObject::ResetA() { return ResetW(); }

bool JsonObject::ResetW(std::u16string_view text, std::int32_t options, std::int32_t* errorCode,
                        std::int32_t* errorPosition) {
  Guard hold(*this);
  // ParseRoot may call ResetW, which takes this lock again; that works because the lock is
  // recursive.
  return ParseRoot(true, text, true, options, errorCode, errorPosition);
}

bool JsonObject::ResetA(std::string_view text, std::int32_t options, std::int32_t* errorCode,
                        std::int32_t* errorPosition) {
  Guard hold(*this);
  return ParseRoot(true, Wide(text), false, options, errorCode, errorPosition);
}

bool JsonObject::ParseW(std::u16string_view text, std::int32_t options, std::int32_t* errorCode,
                        std::int32_t* errorPosition) {
  Guard hold(*this);
  return ParseRoot(false, text, true, options, errorCode, errorPosition);
}

bool JsonObject::ParseA(std::string_view text, std::int32_t options, std::int32_t* errorCode,
                        std::int32_t* errorPosition) {
  Guard hold(*this);
  return ParseRoot(false, Wide(text), false, options, errorCode, errorPosition);
}

// Parses into the root: a new one when reset is set or there is none, else the one there is.
bool JsonObject::ParseRoot(bool reset, std::u16string_view text, bool zeroUnitsFail,
                           std::int32_t options, std::int32_t* errorCode,
                           std::int32_t* errorPosition) {
  if ((reset || !node_) && !NewTree()) return Report(kNoMemory, 0, errorCode, errorPosition);
  std::int32_t position = 0;
  std::int32_t code = ParseJson(TreeArena(), node_, text, zeroUnitsFail, options, &position);
  return Report(code, position, errorCode, errorPosition);
}

}  // namespace kestrave::json
