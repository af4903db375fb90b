/*
 * Operations are grouped by what they are compared on, and an operation's group index drives two
 * things. The index orders the cases within a document, and indices below 2, the parses and
 * writes, are reported as throughput. Reordering kGroups therefore changes both.
 */
#include "cases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kestrave::bench {

namespace {

// The operations that are compared with each other, in the order they run.
const std::vector<std::vector<std::string>> kGroups = {
    {kParseW, kParseA, kParse}, {kToJsonW, kToJsonA, kWrite}, {kGetTextA, kPath}, {kHeap}};

std::size_t GroupOf(const std::string& op) {
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    if (std::find(kGroups[g].begin(), kGroups[g].end(), op) != kGroups[g].end()) return g;
  }
  // Operations in no group, such as kSortA, get 4 and so sort after kHeap.
  return kGroups.size();
}

}  // namespace

bool IsThroughput(const std::string& op) { return GroupOf(op) < 2; }

void OrderForComparison(Cases& cases) {
  std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
    // Compares document addresses, which within one vector follow its element order.
    return a.doc != b.doc ? a.doc < b.doc : GroupOf(a.op) < GroupOf(b.op);
  });
}

int Guarded(int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

std::vector<Segment> SplitPath(const std::string& path) {
  std::vector<Segment> out;
  std::size_t start = 0;
  // Goes one past the end, where a made-up '.' closes the last piece.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '.';
    if (c != '.' && c != '[' && c != ']') continue;
    if (i > start) {
      const std::string piece = path.substr(start, i - start);
      // a.b[2].c gives a, b, index 2, c; the empty piece between ']' and '.' is skipped.
      out.push_back(c == ']' ? Segment{{}, std::atoi(piece.c_str())} : Segment{piece, -1});
    }
    start = i + 1;
  }
  return out;
}

}  // namespace kestrave::bench
