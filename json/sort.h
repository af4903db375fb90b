// Sorting a list of node pointers in place with a caller's comparison (negative, 0, positive).
// The quicksort picks the median of three and fills the hole from both ends; equal items may
// change their order. Two guards keep it from the square of the count on lists with many equal
// items, where that partition peels off one item at a time: a run found all equal after a
// lopsided partition is left as it is (what the partitions would do with it), and once the
// comparisons exceed three times n log n the ranges still open are heap-sorted.
#pragma once

#include <cstdint>
#include <utility>

#include "json/tree.h"

namespace kestrave::json::detail {

// Items are node pointers, or any other pointers compare takes.
template <typename Order, typename Item = ValueNode*>
class NodeSorter {
 public:
  NodeSorter(Item* items, std::int32_t count, Order& compare)
      : items_(items), compare_(compare), budget_(Budget(count)) {}

  void Sort(std::int32_t lo, std::int32_t hi) {
    while (lo < hi) {
      if (budget_ < 0) return HeapSort(lo, hi);
      std::int32_t i = Partition(lo, hi);
      if (i == lo && AllEqual(lo + 1, hi)) return;
      // The two sides are independent: recursing into the smaller one bounds the depth.
      if (i - lo < hi - i) {
        Sort(lo, i - 1);
        lo = i + 1;
      } else {
        Sort(i + 1, hi);
        hi = i - 1;
      }
    }
  }

 private:
  static std::int64_t Budget(std::int32_t count) {
    std::int64_t levels = 1;
    for (std::int32_t n = count; n > 1; n >>= 1) ++levels;
    return 3 * static_cast<std::int64_t>(count) * levels + 64;
  }

  std::int32_t CompareAt(std::int32_t a, std::int32_t b) {
    --budget_;
    return compare_(items_[a], items_[b]);
  }
  std::int32_t CompareTo(std::int32_t a, Item pivot) {
    --budget_;
    return compare_(items_[a], pivot);
  }

  // Puts the pivot, the median of lo, mid and hi, at its final place and answers that place.
  std::int32_t Partition(std::int32_t lo, std::int32_t hi) {
    Item* items = items_;
    std::int32_t mid = lo + (hi - lo) / 2;
    if (CompareAt(lo, hi) > 0) std::swap(items[lo], items[hi]);
    if (CompareAt(mid, hi) > 0) std::swap(items[mid], items[hi]);
    if (CompareAt(mid, lo) > 0) std::swap(items[mid], items[lo]);
    Item pivot = items[lo];
    std::int32_t i = lo, j = hi;
    while (i < j) {
      while (i < j && CompareTo(j, pivot) >= 0) --j;
      if (i < j) items[i++] = items[j];
      while (i < j && CompareTo(i, pivot) <= 0) ++i;
      if (i < j) items[j--] = items[i];
    }
    items[i] = pivot;
    return i;
  }

  bool AllEqual(std::int32_t lo, std::int32_t hi) {
    for (std::int32_t k = lo + 1; k <= hi; ++k) {
      if (CompareAt(k, lo) != 0) return false;
    }
    return true;
  }

  void HeapSort(std::int32_t lo, std::int32_t hi) {
    std::int32_t count = hi - lo + 1;
    for (std::int32_t root = count / 2 - 1; root >= 0; --root) SiftDown(lo, root, count);
    for (std::int32_t end = count - 1; end > 0; --end) {
      std::swap(items_[lo], items_[lo + end]);
      SiftDown(lo, 0, end);
    }
  }

  // Moves the item at root of the heap items_[lo .. lo + count) down to its place.
  void SiftDown(std::int32_t lo, std::int32_t root, std::int32_t count) {
    while (true) {
      std::int32_t child = 2 * root + 1;
      if (child >= count) return;
      if (child + 1 < count && CompareAt(lo + child, lo + child + 1) < 0) ++child;
      if (CompareAt(lo + root, lo + child) >= 0) return;
      std::swap(items_[lo + root], items_[lo + child]);
      root = child;
    }
  }

  Item* items_;
  Order& compare_;
  std::int64_t budget_;
};

template <typename Compare>
void SortList(NodeList* list, Compare compare) {
  if (!list || list->count < 2) return;
  NodeSorter<Compare> sorter(Items(list), list->count, compare);
  sorter.Sort(0, list->count - 1);
}

}  // namespace kestrave::json::detail
