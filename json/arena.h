// Per-tree block allocator: blocks bumped out of chunks taken from the private
// heap, with free lists by size so that a long-lived tree reuses what it gives back. One tree
// is only ever changed by one thread at a time, so the allocator itself takes no lock; the
// private heap under it is safe for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrave::json::detail {

struct Span;

class Arena {
 public:
  // A new allocator, or nullptr when the heap is exhausted.
  static Arena* Create();
  // Returns every block at once; the arena itself is gone afterwards.
  static void Release(Arena* arena);
  // An allocator for a tree that no document owns. It is kept on a list of the module and
  // released with all others of its kind by ReleaseDetached, at unload.
  static Arena* CreateDetached();
  static void ReleaseDetached();
  // Gives back the first chunk kept from the last tree released for the next one.
  static void ReleaseKeptChunk();

  // A zero-filled block of at least bytes, 8-aligned, or nullptr.
  void* Allocate(std::size_t bytes) {
    if (bytes > kClassLimit) return AllocateLarge(bytes, true);  // zeroed by the heap
    void* block = AllocateRaw(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
  }
  // The same without the zero-fill, for callers that write every byte.
  void* AllocateRaw(std::size_t bytes) {
    std::size_t rounded = (bytes + 7) & ~std::size_t{7};
    if (rounded - 1 < kSmallLimit) {
      void*& head = freeLists_[rounded / 8];
      if (!head && static_cast<std::size_t>(limit_ - cursor_) >= rounded) {
        void* block = cursor_;
        cursor_ += rounded;
        return block;
      }
    }
    return AllocateSlow(bytes);
  }
  // Gives back a block made by Allocate with the same size.
  void Free(void* block, std::size_t bytes);
  // Blocks of more bytes than this come from the heap one by one.
  static constexpr std::size_t kLargeAbove = 32 * 1024;
  // A large block of at least bound bytes in a span of its own (spans.h: kept from an earlier
  // parse when one is large enough), whose first commit bytes are usable; nullptr when the
  // system refuses. It is freed as any large block of its size, its span kept for the next
  // parse. Bytes beyond those committed are made usable by CommitSpanBlock.
  void* AllocateSpanBlock(std::size_t bound, std::size_t commit);
  // The bytes of a span block usable now.
  static std::size_t SpanBlockRoom(const void* block);
  bool CommitSpanBlock(void* block, std::size_t bytes);
  // A span block's size set to bytes, its pages far beyond given back.
  void TrimSpanBlock(void* block, std::size_t bytes);
  // Bytes held from the heap, and committed in span blocks.
  std::size_t HeapBytes() const { return heapBytes_; }
  // Length of the longest text parsed into the tree's root, a guess of its written size.
  std::size_t TextHint() const { return textHint_; }
  void NoteText(std::size_t units) {
    if (units > textHint_) textHint_ = units;
  }

 private:
  struct Chunk;
  struct Large;
  static constexpr int kClassCount = 71;
  static constexpr std::size_t kSmallLimit = 512;
  static constexpr std::size_t kClassLimit = kLargeAbove;

  void* AllocateSlow(std::size_t bytes);
  void* AllocateFromChunk(std::size_t bytes);
  void* AllocateLarge(std::size_t bytes, bool zero);
  void FreeLarge(Large* large);                                  // unlinked already
  void* LinkLarge(Large* large, std::size_t bytes, Span* span);  // its block

  Arena* nextDetached_ = nullptr;
  Chunk* chunks_ = nullptr;
  Large* large_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t heapBytes_ = 0;
  std::size_t textHint_ = 0;
  void* freeLists_[kClassCount] = {};
};

}  // namespace kestrave::json::detail
