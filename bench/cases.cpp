#include "cases.h"

#include <algorithm>
#include <cstdlib>

namespace kestrave::bench {

void OrderForComparison(Cases& cases) {
  std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
    return a.doc != b.doc ? a.doc < b.doc : a.op < b.op;
  });
}

std::vector<Segment> SplitPath(const std::string& path) {
  std::vector<Segment> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '.';
    if (c != '.' && c != '[' && c != ']') continue;
    if (i > start) {
      const std::string piece = path.substr(start, i - start);
      out.push_back(c == ']' ? Segment{{}, std::atoi(piece.c_str())} : Segment{piece, -1});
    }
    start = i + 1;
  }
  return out;
}

}  // namespace kestrave::bench
