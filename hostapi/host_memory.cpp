#include "hostapi/host_memory.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace kestrave {

char* NewHostText(std::string_view text) {
  auto* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, text.size() + 1));
  if (!block) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

void FreeHostMemory(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace kestrave
