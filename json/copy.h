// Copies of runs of any length, also empty ones: memcpy and memmove must not be given a null
// pointer even for zero bytes, and an empty text or list may have none.
#pragma once

#include <cstddef>
#include <cstring>

namespace kestrave::json::detail {

template <typename T>
inline void CopyItems(T* to, const T* from, std::size_t count) {
  if (count) std::memcpy(to, from, count * sizeof(T));
}

// Overlapping runs.
template <typename T>
inline void MoveItems(T* to, const T* from, std::size_t count) {
  if (count) std::memmove(to, from, count * sizeof(T));
}

}  // namespace kestrave::json::detail
