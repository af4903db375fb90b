// Memory shared with the host: texts handed to the host and blocks the host stores into
// plug-in variables both live in the process's default heap.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrave {

// A NUL-terminated copy of `text` in the process heap; throws std::bad_alloc when full.
char* NewHostText(std::string_view text);

// An uninitialised block of `size` bytes in the process heap; throws std::bad_alloc when full.
void* NewHostBlock(std::size_t size);

// Releases a block of the process heap; null is ignored.
void FreeHostMemory(void* block) noexcept;

// Owns one block of the process heap through one pointer word (or null). The host stores into
// that word when the word's address is passed as a by-reference argument (`Slot`).
template <class T>
class HostOwned {
 public:
  HostOwned() = default;
  explicit HostOwned(T* owned) : block_(owned) {}
  HostOwned(const HostOwned&) = delete;
  HostOwned& operator=(const HostOwned&) = delete;
  HostOwned(HostOwned&& other) noexcept : block_(other.Release()) {}
  HostOwned& operator=(HostOwned&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~HostOwned() { FreeHostMemory(block_); }

  T* get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  T* Release() {
    T* b = block_;
    block_ = nullptr;
    return b;
  }
  void Reset(T* owned = nullptr) {
    FreeHostMemory(block_);
    block_ = owned;
  }
  // The pointer word itself, for the host to read and store into.
  T** Slot() { return &block_; }

 private:
  T* block_ = nullptr;
};

// Owns one text in the process heap (or null).
class HostText : public HostOwned<char> {
 public:
  using HostOwned::HostOwned;
  std::string_view view() const { return get() ? std::string_view(get()) : std::string_view(); }
};

// The head of a byte-array or array block: dimension count (always 1), element count, then
// the elements.
struct HostArrayHead {
  std::int32_t dimensions;
  std::int32_t count;
};

// A new block of `count` elements of `elementSize` bytes copied from `elements`.
HostArrayHead* NewHostArray(const void* elements, std::int32_t count, std::size_t elementSize);

// Owns a byte-array block (or null, which reads as no bytes).
class HostBytes : public HostOwned<HostArrayHead> {
 public:
  using HostOwned::HostOwned;
  static HostBytes Copy(std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> bytes() const;
};

// Owns an array block of i64 (or null, which reads as no elements).
class HostI64Array : public HostOwned<HostArrayHead> {
 public:
  using HostOwned::HostOwned;
  static HostI64Array Copy(std::span<const std::int64_t> values);
  std::int32_t size() const { return get() ? get()->count : 0; }
  std::int64_t operator[](std::int32_t i) const;
};

// Owns one record, or an array of records, laid out by the host; `Kind` names the record kind.
template <class Kind>
class HostRecord : public HostOwned<void> {
 public:
  using HostOwned::HostOwned;
};
template <class Kind>
class HostRecordArray : public HostOwned<void> {
 public:
  using HostOwned::HostOwned;
};

}  // namespace kestrave
