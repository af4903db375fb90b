// The Windows build's benchmark program, run under Wine. Google Benchmark has no mingw build
// here, so this is a small harness of its own: each case is prepared, run once to warm up,
// then timed in batches until a minimum time has passed, and the median time per run of the
// batches taken. All cases are measured so in several rounds, and the median of a case's
// rounds is reported, so that a slow stretch of the machine does not decide a figure. Output with
// --json has the fields of Google Benchmark's JSON that bench/report.py reads, so both programs
// share the report.
//
//   kestrave_bench_wine [--data=DIR] [--filter=REGEX] [--min-time=SECONDS] [--rounds=N] [--json]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "cases.h"
#include "probe.h"

namespace kestrave::bench {
namespace {

struct Options {
  std::regex filter{".*"};
  double minSeconds = 0.5;  // per case, over all rounds
  int rounds = 3;
  bool json = false;
};

struct Result {
  std::string name;
  double nsPerRun = 0;
  long runs = 0;
  double bytesPerSecond = 0;
  double heapBytes = -1;
  std::size_t docBytes = 0;
};

// Runs `body` `count` times and returns the nanoseconds spent in `run` alone.
double TimeBatch(const Body& body, long count) {
  double ns = 0;
  if (!body.reset) {
    const double start = NowNs();
    for (long i = 0; i < count; ++i) body.run();
    return NowNs() - start;
  }
  for (long i = 0; i < count; ++i) {
    const double start = NowNs();
    body.run();
    ns += NowNs() - start;
    body.reset();
  }
  return ns;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

Result Measure(const Case& c, const Options& options) {
  Result r{c.op + "/" + c.lib + "/" + c.doc->name};
  r.docBytes = c.doc->utf8.size();
  if (c.heapBytes) {
    r.heapBytes = static_cast<double>(c.heapBytes());
    r.runs = 1;
    return r;
  }
  const Body body = c.prepare();
  const double once = std::max(TimeBatch(body, 1), 1.0);
  // Batches of about a millisecond, so the clock's resolution does not matter.
  const long batch = std::max(1L, static_cast<long>(1e6 / once));
  std::vector<double> perRun;
  double total = 0;
  while (total < options.minSeconds * 1e9 / options.rounds || perRun.size() < 5) {
    const double ns = TimeBatch(body, batch);
    total += ns;
    perRun.push_back(ns / batch);
    r.runs += batch;
  }
  r.nsPerRun = Median(perRun);
  if (IsThroughput(c.op)) r.bytesPerSecond = c.doc->utf8.size() / (r.nsPerRun * 1e-9);
  return r;
}

void PrintText(const Result& r) {
  if (r.heapBytes >= 0) {
    std::printf("%-40s %14s heap_bytes=%.0f\n", r.name.c_str(), "", r.heapBytes);
  } else if (r.bytesPerSecond > 0) {
    std::printf("%-40s %11.0f ns %8.1f MB/s\n", r.name.c_str(), r.nsPerRun, r.bytesPerSecond / 1e6);
  } else {
    std::printf("%-40s %11.0f ns\n", r.name.c_str(), r.nsPerRun);
  }
  std::fflush(stdout);
}

void PrintJson(const std::vector<Result>& results) {
  std::printf("{\n  \"context\": {\"harness\": \"kestrave_bench_wine\"},\n  \"benchmarks\": [\n");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    std::printf(
        "    {\"name\": \"%s\", \"run_type\": \"iteration\", \"iterations\": %ld, "
        "\"real_time\": %.1f, \"cpu_time\": %.1f, \"time_unit\": \"ns\"",
        r.name.c_str(), r.runs, r.nsPerRun, r.nsPerRun);
    if (r.bytesPerSecond > 0) std::printf(", \"bytes_per_second\": %.1f", r.bytesPerSecond);
    std::printf(", \"doc_bytes\": %zu", r.docBytes);
    if (r.heapBytes >= 0) std::printf(", \"heap_bytes\": %.0f", r.heapBytes);
    std::printf("}%s\n", i + 1 < results.size() ? "," : "");
  }
  std::printf("  ]\n}\n");
}

Options ReadOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--filter=", 0) == 0) {
      o.filter = std::regex(a.substr(9));
    } else if (a.rfind("--min-time=", 0) == 0) {
      o.minSeconds = std::atof(a.c_str() + 11);
    } else if (a.rfind("--rounds=", 0) == 0) {
      o.rounds = std::max(1, std::atoi(a.c_str() + 9));
    } else if (a == "--json") {
      o.json = true;
    } else {
      throw std::runtime_error("unknown argument " + a);
    }
  }
  return o;
}

// Measures every case once per round; a case's result is the round with the median time.
std::vector<Result> MeasureRounds(const std::vector<const Case*>& cases, const Options& options) {
  std::vector<std::vector<Result>> rounds(cases.size());
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      if (round == 0 || !cases[k]->heapBytes) rounds[k].push_back(Measure(*cases[k], options));
    }
  }
  std::vector<Result> results;
  for (auto& measured : rounds) {
    std::vector<double> times;
    for (const Result& r : measured) times.push_back(r.nsPerRun);
    const double median = Median(times);
    results.push_back(*std::find_if(measured.begin(), measured.end(),
                                    [median](const Result& r) { return r.nsPerRun == median; }));
  }
  return results;
}

int Run(int argc, char** argv) {
  const std::vector<Document> docs = LoadDocuments(DataDirectory(argc, argv));
  const Options options = ReadOptions(argc, argv);
  Cases cases;
  AddOurCases(docs, cases);
  AddOurBulkCases(cases);
  AddRapidJsonCases(docs, cases);
  OrderForComparison(cases);
  std::vector<const Case*> chosen;
  for (const Case& c : cases) {
    if (std::regex_search(c.op + "/" + c.lib + "/" + c.doc->name, options.filter)) {
      chosen.push_back(&c);
    }
  }
  const std::vector<Result> results = MeasureRounds(chosen, options);
  if (options.json) {
    PrintJson(results);
  } else {
    for (const Result& r : results) PrintText(r);
  }
  return 0;
}

}  // namespace
}  // namespace kestrave::bench

int main(int argc, char** argv) {
  return kestrave::bench::Guarded(kestrave::bench::Run, argc, argv);
}
