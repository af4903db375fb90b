/*
 * Hands out memory from heap chunks and gives it all back when the arena is released. Requests up
 * to kClassLimit are rounded to a size class and served from that class's free list, the current
 * chunk or a new chunk. Larger ones get a heap block of their own on a doubly linked list, so they
 * can be freed or resized singly. Detached arenas are also chained on a module-wide list, which
 * ReleaseDetached empties.
 */
#include "json/arena.h"

#include <atomic>
#include <cstring>
#include <new>

#include "json/platform.h"

namespace kestrave::json::detail {

struct Arena::Chunk {
  Chunk* next;
  std::size_t bytes;
};

// Header directly in front of a large block, reached by stepping one Large back from the block's
// address. `pad` brings it to four words, keeping its size a multiple of 16.
struct Arena::Large {
  Large* prev;
  Large* next;
  std::size_t bytes;
  std::size_t pad;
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

// A short lock for the module's lists: held for a few instructions, so spinning is cheaper than
// any system lock, and it needs no setting up.
class Hold {
 public:
  // Not recursive: a thread that takes the same flag twice spins forever.
  explicit Hold(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { flag_.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::atomic_flag& flag_;
};

std::atomic_flag detachedBusy = ATOMIC_FLAG_INIT;
Arena* detachedArenas = nullptr;

}  // namespace

Arena* Arena::CreateDetached() {
  // Created before the lock is taken, so other threads don't spin during the heap allocation.
  Arena* arena = Create();
  if (!arena) return nullptr;
  Hold hold(detachedBusy);
  arena->nextDetached_ = detachedArenas;
  detachedArenas = arena;
  return arena;
}

void Arena::ReleaseDetached() {
  Hold hold(detachedBusy);
  while (Arena* arena = detachedArenas) {
    // The link is read before Release, because the arena's own memory goes with its chunks.
    detachedArenas = arena->nextDetached_;
    Release(arena);
  }
}

Arena* Arena::Create() {
  void* memory = platform::HeapAllocRaw(kFirstChunk);
  if (!memory) return nullptr;
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->next = nullptr;
  chunk->bytes = kFirstChunk;
  // The first chunk holds its header, then the Arena itself, then blocks; both offsets are rounded
  // to 16.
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
  // Large blocks go first: the head of their list lies in the arena, whose memory the chunk loop
  // frees.
  for (Large* large = arena->large_; large;) {
    Large* next = large->next;
    platform::HeapFree(large);
    large = next;
  }
  // The arena lives in its first chunk, the last of the list.
  for (Chunk* chunk = arena->chunks_; chunk;) {
    Chunk* next = chunk->next;
    platform::HeapFree(chunk);
    chunk = next;
  }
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
  auto* large = static_cast<Large*>(memory);
  large->bytes = bytes;
  large->prev = nullptr;
  large->next = large_;
  if (large_) large_->prev = large;
  large_ = large;
  heapBytes_ += sizeof(Large) + bytes;
  return large + 1;
}

void* Arena::ShrinkLarge(void* block, std::size_t bytes) {
  Large* large = static_cast<Large*>(block) - 1;
  Large* prev = large->prev;
  Large* next = large->next;
  std::size_t before = large->bytes;
  // The resize may move the block, so both neighbours, or the list head, must be pointed at the
  // new address. On failure the links and the byte count stay as they were.
  auto* moved = static_cast<Large*>(platform::HeapResize(large, sizeof(Large) + bytes));
  if (!moved) return nullptr;
  (prev ? prev->next : large_) = moved;
  if (next) next->prev = moved;
  moved->bytes = bytes;
  // The header size cancels out: shrinking 100000 bytes to 40000 lowers the total by 60000.
  heapBytes_ = heapBytes_ - before + bytes;
  return moved + 1;
}

// `bytes` must lead to the same class, or the same side of kClassLimit, as the size allocated: a
// small block carries no record of its size, and a wrong value would put it on another class's
// list.
void Arena::Free(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes > kClassLimit) {
    Large* large = static_cast<Large*>(block) - 1;
    if (large->prev) large->prev->next = large->next;
    if (large->next) large->next->prev = large->prev;
    if (large_ == large) large_ = large->next;
    // Subtracts the size stored in the header, the same figure that was added, rather than the
    // caller's.
    heapBytes_ -= sizeof(Large) + large->bytes;
    platform::HeapFree(large);
    return;
  }
  std::size_t classBytes = 0;
  int index = ClassOf(bytes, &classBytes);
  *static_cast<void**>(block) = freeLists_[index];
  freeLists_[index] = block;
}

}  // namespace kestrave::json::detail
