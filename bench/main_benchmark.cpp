// The native benchmark program: every library's cases as Google Benchmark entries named
// op/lib/document. Timed bodies report the bytes of the UTF-8 document as processed, so MB/s
// compare across libraries and input forms; heap entries report the counter heap_bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <exception>

#include "cases.h"

namespace kestrave::bench {
namespace {

// glibc gives large blocks back to the system when they are freed and maps new ones for large
// requests, so each run would pay for zeroed fresh pages, more or less depending on what ran
// before. A process that parses message after message keeps its heap; so does this one.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void RunTimed(benchmark::State& state, const Case& c) {
  Body body = c.prepare();
  for (auto _ : state) {
    body.run();
    if (body.reset) {
      state.PauseTiming();
      body.reset();
      state.ResumeTiming();
    }
  }
  const auto bytes = static_cast<std::int64_t>(c.doc->utf8.size());
  if (IsThroughput(c.op)) state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["doc_bytes"] = static_cast<double>(bytes);
}

void RunHeap(benchmark::State& state, const Case& c) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = c.heapBytes();
  state.counters["heap_bytes"] = static_cast<double>(bytes);
}

void Register(const Cases& cases) {
  for (const Case& c : cases) {
    const std::string name = c.op + "/" + c.lib + "/" + c.doc->name;
    if (c.heapBytes) {
      benchmark::RegisterBenchmark(name.c_str(), RunHeap, c)->Iterations(1);
    } else {
      benchmark::RegisterBenchmark(name.c_str(), RunTimed, c);
    }
  }
}

}  // namespace
}  // namespace kestrave::bench

int main(int argc, char** argv) {
  using namespace kestrave::bench;
  KeepFreedMemory();
  try {
    const std::vector<Document> docs = LoadDocuments(DataDirectory(argc, argv));
    Cases cases;
    AddOurCases(docs, cases);
    AddOurBulkCases(cases);
    AddRapidJsonCases(docs, cases);
    AddNlohmannCases(docs, cases);
    AddCJsonCases(docs, cases);
    AddSimdjsonCases(docs, cases);
    OrderForComparison(cases);
    Register(cases);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
