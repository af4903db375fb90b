// glibc: every arena's blocks in use plus the blocks it maps one by one.
#include <malloc.h>

#include "heap_meter.h"

namespace kestrave::bench {

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace kestrave::bench
