// A growable stack of trivially copyable items on the C heap that reports failure instead of
// throwing, for the loops that walk trees of any depth without recursion. The first Inline items
// live inside the stack itself, so a short walk touches no heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace kestrave::json::detail {

template <typename T, std::size_t Inline = 0>
class PodStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodStack() = default;
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() {
    if (OnHeap()) std::free(items_);
  }

  bool Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    void* grown =
        OnHeap() ? std::realloc(items_, capacity * sizeof(T)) : std::malloc(capacity * sizeof(T));
    if (!grown) return false;
    if constexpr (Inline > 0) {
      if (!OnHeap()) std::memcpy(grown, local_, count_ * sizeof(T));
    }
    items_ = static_cast<T*>(grown);
    capacity_ = capacity;
    return true;
  }
  bool Push(const T& item) {
    if (count_ == capacity_ && !Reserve(capacity_ ? capacity_ * 2 : 64)) return false;
    items_[count_++] = item;
    return true;
  }
  void Pop() { --count_; }
  T& Top() { return items_[count_ - 1]; }
  T& At(std::size_t index) { return items_[index]; }
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  void Clear() { count_ = 0; }
  void Truncate(std::size_t count) { count_ = count; }

 private:
  T* Local() { return Inline ? reinterpret_cast<T*>(local_) : nullptr; }
  bool OnHeap() { return items_ != Local(); }

  alignas(T) unsigned char local_[Inline ? Inline * sizeof(T) : 1];
  T* items_ = Local();
  std::size_t count_ = 0;
  std::size_t capacity_ = Inline;
};

}  // namespace kestrave::json::detail
