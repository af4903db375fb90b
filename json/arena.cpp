#include "json/arena.h"

#include <atomic>
#include <cstring>
#include <new>

#include "json/platform.h"
#include "json/spans.h"
#include "json/spin_hold.h"

namespace kestrave::json::detail {

struct Arena::Chunk {
  Chunk* next;
  std::size_t bytes;
};

struct Arena::Large {
  Large* prev;
  Large* next;
  std::size_t bytes;
  Span* span;  // the span the block lies in, or nullptr for a block of the heap
};

namespace {

constexpr std::size_t kFirstChunk = 8 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

std::size_t RoundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

// Size classes: 8-byte steps up to 512 bytes, powers of two up to 32 KiB.
int ClassOf(std::size_t bytes, std::size_t* classBytes) {
  if (bytes <= 512) {
    // 13 bytes become 16, class 2. A request for 0 becomes 8, leaving room for the free-list
    // pointer.
    std::size_t rounded = RoundUp(bytes == 0 ? 1 : bytes, 8);
    *classBytes = rounded;
    return static_cast<int>(rounded / 8);
  }
  // Powers of two follow class 64: 600 bytes take 1024, class 65; 5000 take 8192, class 68.
  int index = 65;
  std::size_t size = 1024;
  while (size < bytes) {
    size *= 2;
    ++index;
  }
  *classBytes = size;
  return index;
}

std::atomic_flag detachedBusy = ATOMIC_FLAG_INIT;
Arena* detachedArenas = nullptr;

// The first chunk of the last tree released, kept for the next tree: a document made for each
// answer would otherwise take a chunk from the heap and give it back every time.
std::atomic<void*> keptFirstChunk{nullptr};

}  // namespace

Arena* Arena::CreateDetached() {
  Arena* arena = Create();
  if (!arena) return nullptr;
  SpinHold hold(detachedBusy);
  arena->nextDetached_ = detachedArenas;
  detachedArenas = arena;
  return arena;
}

void Arena::ReleaseDetached() {
  SpinHold hold(detachedBusy);
  while (Arena* arena = detachedArenas) {
    detachedArenas = arena->nextDetached_;
    Release(arena);
  }
}

Arena* Arena::Create() {
  void* memory = keptFirstChunk.exchange(nullptr, std::memory_order_acquire);
  if (!memory) memory = platform::HeapAllocRaw(kFirstChunk);
  if (!memory) return nullptr;
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->next = nullptr;
  chunk->bytes = kFirstChunk;
  char* after = static_cast<char*>(memory) + RoundUp(sizeof(Chunk), 16);
  Arena* arena = new (after) Arena();
  arena->chunks_ = chunk;
  arena->cursor_ = after + RoundUp(sizeof(Arena), 16);
  arena->limit_ = static_cast<char*>(memory) + kFirstChunk;
  arena->heapBytes_ = kFirstChunk;
  return arena;
}

void Arena::Release(Arena* arena) {
  if (!arena) return;
  for (Large* large = arena->large_; large;) {
    Large* next = large->next;
    arena->FreeLarge(large);
    large = next;
  }
  // The arena lives in its first chunk, the last of the list, which is kept when none is.
  for (Chunk* chunk = arena->chunks_; chunk;) {
    Chunk* next = chunk->next;
    void* none = nullptr;
    if (next || !keptFirstChunk.compare_exchange_strong(none, chunk, std::memory_order_release)) {
      platform::HeapFree(chunk);
    }
    chunk = next;
  }
}

void Arena::ReleaseKeptChunk() {
  platform::HeapFree(keptFirstChunk.exchange(nullptr, std::memory_order_acquire));
}

void* Arena::AllocateSlow(std::size_t bytes) {
  if (bytes > kClassLimit) return AllocateLarge(bytes, false);
  std::size_t classBytes = 0;
  int index = ClassOf(bytes, &classBytes);
  if (void* block = freeLists_[index]) {
    // A free block stores the address of the next free one in its first bytes, so reused blocks
    // come back with old contents.
    freeLists_[index] = *static_cast<void**>(block);
    return block;
  }
  if (static_cast<std::size_t>(limit_ - cursor_) >= classBytes) {
    void* block = cursor_;
    cursor_ += classBytes;
    return block;
  }
  return AllocateFromChunk(classBytes);
}

void* Arena::AllocateFromChunk(std::size_t bytes) {
  std::size_t header = RoundUp(sizeof(Chunk), 16);
  // A 32 KiB block plus the 16-byte header fits a 64 KiB chunk and leaves 32752 bytes; a bigger
  // request gets a chunk of exactly its size.
  std::size_t size = bytes + header > kChunk ? bytes + header : kChunk;
  void* memory = platform::HeapAllocRaw(size);
  if (!memory) return nullptr;
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->bytes = size;
  chunk->next = chunks_;
  chunks_ = chunk;
  heapBytes_ += size;
  // Moving the cursor abandons what was left of the previous chunk until the arena is released.
  cursor_ = static_cast<char*>(memory) + header + bytes;
  limit_ = static_cast<char*>(memory) + size;
  return static_cast<char*>(memory) + header;
}

void* Arena::AllocateLarge(std::size_t bytes, bool zero) {
  void* memory = zero ? platform::HeapAllocZero(sizeof(Large) + bytes)
                      : platform::HeapAllocRaw(sizeof(Large) + bytes);
  if (!memory) return nullptr;
  heapBytes_ += sizeof(Large) + bytes;
  return LinkLarge(static_cast<Large*>(memory), bytes, nullptr);
}

void* Arena::LinkLarge(Large* large, std::size_t bytes, Span* span) {
  large->bytes = bytes;
  large->span = span;
  large->prev = nullptr;
  large->next = large_;
  if (large_) large_->prev = large;
  large_ = large;
  return large + 1;
}

namespace {

// A span block's span, its Large head and the block follow each other.
constexpr std::size_t kSpanBlockAt = kSpanHead + 4 * sizeof(void*);

Span* SpanOf(const void* block) {
  return reinterpret_cast<Span*>(const_cast<char*>(static_cast<const char*>(block)) - kSpanBlockAt);
}

}  // namespace

void* Arena::AllocateSpanBlock(std::size_t bound, std::size_t commit) {
  static_assert(sizeof(Large) == 4 * sizeof(void*));
  Span* span = TakeSpan(kSpanBlockAt + bound, kSpanBlockAt + commit);
  if (!span) return nullptr;
  heapBytes_ += span->committed;
  return LinkLarge(reinterpret_cast<Large*>(reinterpret_cast<char*>(span) + kSpanHead), bound,
                   span);
}

std::size_t Arena::SpanBlockRoom(const void* block) {
  return SpanOf(block)->committed - kSpanBlockAt;
}

bool Arena::CommitSpanBlock(void* block, std::size_t bytes) {
  Span* span = SpanOf(block);
  const std::size_t before = span->committed;
  if (!CommitSpanTo(span, kSpanBlockAt + bytes)) return false;
  heapBytes_ += span->committed - before;
  return true;
}

void Arena::TrimSpanBlock(void* block, std::size_t bytes) {
  Span* span = SpanOf(block);
  const std::size_t before = span->committed;
  TrimSpan(span, kSpanBlockAt + bytes);
  (static_cast<Large*>(block) - 1)->bytes = bytes;
  heapBytes_ -= before - span->committed;
}

void Arena::FreeLarge(Large* large) {
  if (Span* span = large->span) {
    heapBytes_ -= span->committed;
    GiveSpan(span);
  } else {
    heapBytes_ -= sizeof(Large) + large->bytes;
    platform::HeapFree(large);
  }
}

void Arena::Free(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes > kClassLimit) {
    Large* large = static_cast<Large*>(block) - 1;
    if (large->prev) large->prev->next = large->next;
    if (large->next) large->next->prev = large->prev;
    if (large_ == large) large_ = large->next;
    FreeLarge(large);
    return;
  }
  std::size_t classBytes = 0;
  int index = ClassOf(bytes, &classBytes);
  *static_cast<void**>(block) = freeLists_[index];
  freeLists_[index] = block;
}

}  // namespace kestrave::json::detail
