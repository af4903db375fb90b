// A growable stack of trivially copyable items on the C heap that reports failure instead of
// throwing, for the loops that walk trees of any depth without recursion.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace kestrave::json::detail {

template <typename T>
class PodStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodStack() = default;
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() { std::free(items_); }

  bool Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    void* grown = std::realloc(items_, capacity * sizeof(T));
    if (!grown) return false;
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
  T* items_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace kestrave::json::detail
