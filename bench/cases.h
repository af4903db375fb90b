// The measured operations, one table shared by the Google Benchmark program and the small
// harness of the Windows build. Each library adds its cases; the driver times them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents.h"
#include "heap_meter.h"

namespace kestrave::bench {

// Operations. Ours are named after the library's own; the peers' are their nearest
// equivalents: their DOM parse, their compact writer, following a path to a text.
inline constexpr const char kParseW[] = "ParseW";      // UTF-16 in
inline constexpr const char kParseA[] = "ParseA";      // GBK in
inline constexpr const char kToJsonW[] = "ToJsonW";    // compact, UTF-16 out
inline constexpr const char kToJsonA[] = "ToJsonA";    // compact, GBK out
inline constexpr const char kGetTextA[] = "GetTextA";  // a deep path to a text
inline constexpr const char kParse[] = "Parse";
inline constexpr const char kWrite[] = "Write";
inline constexpr const char kPath[] = "Path";
inline constexpr const char kHeap[] = "Heap";  // bytes a parsed document holds
// Ours alone, on generated documents (time per call).
inline constexpr const char kMergeJsonA[] = "MergeJsonA";      // a text into a tree of its shape
inline constexpr const char kSortA[] = "SortA";                // by a member with few values
inline constexpr const char kSortMembersA[] = "SortMembersA";  // keys, descending
inline constexpr const char kDeepWalk[] = "DeepWalk";          // a change on every level

// Whether an operation's speed is reported as bytes of the document per second (else as time
// per call).
bool IsThroughput(const std::string& op);

// One timed body: `run` is timed, `reset` runs after each `run` outside the timing.
struct Body {
  std::function<void()> run;
  std::function<void()> reset;
};

struct Case {
  std::string op;
  std::string lib;
  const Document* doc;
  // Prepares what the operation needs (a parsed document for writing, say) and returns the
  // body; called once before the timing starts. Unset for kHeap.
  std::function<Body()> prepare;
  // For kHeap: parses the document and returns the bytes it holds.
  std::function<std::size_t()> heapBytes;
};

using Cases = std::vector<Case>;

// Keeps the compiler from dropping a result that nothing reads.
template <typename T>
inline void KeepAlive(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// What `build` leaves allocated while the object it returns is alive.
template <typename Build>
std::size_t HeapOf(Build build) {
  const std::size_t before = HeapInUse();
  auto held = build();
  const std::size_t after = HeapInUse();
  KeepAlive(held);
  return after > before ? after - before : 0;
}

// Each library's table; a library that is not built adds nothing.
void AddOurCases(const std::vector<Document>& docs, Cases& out);
void AddRapidJsonCases(const std::vector<Document>& docs, Cases& out);
void AddNlohmannCases(const std::vector<Document>& docs, Cases& out);
void AddCJsonCases(const std::vector<Document>& docs, Cases& out);
void AddSimdjsonCases(const std::vector<Document>& docs, Cases& out);  // native only
// Bytes our parse of text holds: what the heaps hold more while the document lives, and the
// blocks the library maps itself (the document's tape and what it keeps for the next parse,
// counted from none kept).
std::size_t OurHeapOf(const std::u16string& text);
// Our operations without a peer, on documents of their own.
void AddOurBulkCases(Cases& out);

// Puts the libraries' cases of one operation on one document next to each other, so that a
// change of the machine's load during a run touches all of them alike.
void OrderForComparison(Cases& cases);

// A program's run, its exception reported on the error output (exit code 1).
int Guarded(int (*run)(int, char**), int argc, char** argv);

// Splits a path a.b[2].c into keys and indices for the peers, which have no such syntax.
struct Segment {
  std::string key;
  int index = -1;  // -1 for a key segment
};
std::vector<Segment> SplitPath(const std::string& path);

}  // namespace kestrave::bench
