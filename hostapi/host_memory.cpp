/*
 * Copies texts and arrays into process-heap blocks, which the header's owner classes later free.
 * Arrays share one layout: an 8-byte head, then the packed elements, so `head + 1` is the address
 * of the first element. A failed allocation leaves as std::bad_alloc, so the callers here don't
 * test for null.
 */
#include "hostapi/host_memory.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace kestrave {

void* NewHostBlock(std::size_t size) {
  void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

char* NewHostText(std::string_view text) {
  auto* block = static_cast<char*>(NewHostBlock(text.size() + 1));
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

void FreeHostMemory(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

HostArrayHead* NewHostArray(const void* elements, std::int32_t count, std::size_t elementSize) {
  const std::size_t bytes = static_cast<std::size_t>(count) * elementSize;
  // Three i64 values make 24 bytes, so the block takes 8 + 24 = 32.
  auto* head = static_cast<HostArrayHead*>(NewHostBlock(sizeof(HostArrayHead) + bytes));
  head->dimensions = 1;
  head->count = count;
  if (bytes) std::memcpy(head + 1, elements, bytes);
  return head;
}

HostBytes HostBytes::Copy(std::span<const std::uint8_t> bytes) {
  return HostBytes(NewHostArray(bytes.data(), static_cast<std::int32_t>(bytes.size()), 1));
}

std::span<const std::uint8_t> HostBytes::bytes() const {
  if (!get() || get()->count <= 0) return {};
  return {reinterpret_cast<const std::uint8_t*>(get() + 1), static_cast<std::size_t>(get()->count)};
}

HostI64Array HostI64Array::Copy(std::span<const std::int64_t> values) {
  return HostI64Array(NewHostArray(values.data(), static_cast<std::int32_t>(values.size()), 8));
}

// `i` isn't checked: the block must be non-null and `i` within 0 to size() - 1.
std::int64_t HostI64Array::operator[](std::int32_t i) const {
  std::int64_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(get() + 1) + 8 * static_cast<std::size_t>(i), 8);
  return v;
}

}  // namespace kestrave
