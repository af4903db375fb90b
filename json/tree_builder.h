// The tree builder: what the parser finds becomes nodes here. Values are made as their tokens
// are read and wait on a stack of pending children; a container takes its children when it
// closes, in storage of the exact size. Member names go through a small cache, so a text's
// repeated keys share one key text and are hashed once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "json/pod_stack.h"
#include "json/scanner.h"
#include "json/tree.h"

namespace kestrave::json::detail {

// The parser's error codes.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNoTarget = -2;
inline constexpr std::int32_t kNoMemory = -3;
inline constexpr std::int32_t kStructure = -4;
inline constexpr std::int32_t kUnclosed = -5;
inline constexpr std::int32_t kBadToken = -6;
inline constexpr std::int32_t kOpenString = -7;

// States of an open container.
inline constexpr std::int32_t kExpectKey = 1;
inline constexpr std::int32_t kExpectValue = 2;
inline constexpr std::int32_t kAfterNested = 3;

struct Frame {
  ValueNode* node;
  std::int32_t state;
  std::size_t firstChild;  // where the container's pending children start
};

class TreeBuilder : protected Scanner {
 public:
  TreeBuilder(Arena* arena, ValueNode* target, const char16_t* text, std::int32_t length,
              std::int32_t options)
      : Scanner(text, length), arena_(arena), target_(target), options_(options) {}
  ~TreeBuilder() {
    ReleaseKeys();
    std::free(scratch_);
  }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

 protected:
  static constexpr std::size_t kKeyCacheSize = 512;

  struct CachedKey {
    std::int32_t hash;
    std::uint32_t length;
    const char16_t* text;
  };

  // Stores the checked number text of n chars, the token at g, into array: what Store does.
  std::int32_t StoreNumber(std::int32_t g, const char* chars, std::int32_t n, bool isDouble,
                           ValueNode* array);
  // An element of an array waits as a cell; its array makes a node of it when one is needed.
  std::int32_t StorePacked(std::int32_t g, std::uint64_t packed) {
    PendingChild child{nullptr, {}};
    child.cell = packed;
    return children_.Push(child) ? kOk : Fail(kNoMemory, g);
  }
  // Stores a packed number, the token at g, into container: what Store does for its token.
  std::int32_t StorePackedValue(std::int32_t g, std::uint64_t packed, ValueNode* container);
  // Stores the token of n units at g into container (under the pending key for an object), or
  // into the target itself when container is nullptr (a top-level scalar).
  std::int32_t Store(std::int32_t g, std::int32_t n, bool escaped, ValueNode* container);
  // Opens a container of the kind at i in state: the target itself at the top level, else a
  // new node pending in the container on top (under the pending key for an object).
  std::int32_t OpenContainer(std::int32_t i, std::int32_t kind, std::int32_t state);
  // The container on top closes at i: it takes its pending children.
  std::int32_t Close(std::int32_t i);
  // node waits for container to close (under the pending key for an object).
  bool AddPending(ValueNode* container, ValueNode* node);
  void FreePending();
  // A detached node of the kind without value; every field written, no zero-fill needed.
  ValueNode* NewParsedNode(std::int32_t kind) {
    auto* node = static_cast<ValueNode*>(arena_->AllocateRaw(sizeof(ValueNode)));
    if (node) {
      node->key = nullptr;
      node->parentAndKind = static_cast<std::uintptr_t>(kind);
      node->link.arena = arena_;
      node->value.bits = 0;
    }
    return node;
  }
  std::int32_t Fail(std::int32_t code, std::int32_t position) {
    errorPos_ = position;
    return code;
  }

  Arena* arena_;
  ValueNode* target_;
  std::int32_t options_;
  PodStack<Frame> stack_;
  PodStack<PendingChild> children_;
  std::int32_t keyStart_ = -1;
  std::int32_t keyLength_ = 0;
  bool keyEscaped_ = false;
  std::int32_t errorPos_ = 0;

 private:
  // Inlined into their one caller each, as they were when the parser was one file: a call
  // per value or member costs some 5 % of a parse of many short members.
  [[gnu::always_inline]] inline ValueNode* MakeValue(std::int32_t g, std::int32_t n, bool escaped,
                                                     std::int32_t* code);
  // Gives node (without value) the value of the token of n units at g.
  bool FillScalar(ValueNode* node, std::int32_t g, std::int32_t n, bool escaped,
                  std::int32_t* code);
  [[gnu::always_inline]] inline bool PendingKey(KeyRef* key);
  // A key the cache lacks: made and put into its slot. Kept apart from the lookup, which every
  // member runs, as only the first use of a key comes here.
  [[gnu::noinline]] bool CacheKey(std::uint32_t slot, std::u16string_view units);
  void ReleaseKeys();
  char16_t* Scratch();

  char16_t* scratch_ = nullptr;
  // The keys this parse made; each has one user for the parse, given back at its end.
  CachedKey keys_[kKeyCacheSize] = {};
  std::uint16_t filled_[kKeyCacheSize];  // the slots of keys_ in use, each once
  std::uint32_t filledCount_ = 0;
  PodStack<const char16_t*> retired_;
};

}  // namespace kestrave::json::detail
