// Bytes the process's allocators hold for live blocks, their own per-block overhead included.
// The difference across building a document is what the document costs in memory, whatever
// allocator a library uses, as long as it goes through the C runtime or a system heap.
#pragma once

#include <cstddef>

namespace kestrave::bench {

std::size_t HeapInUse();

}  // namespace kestrave::bench
