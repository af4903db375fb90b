// Parse and drop: what a plug-in does with every host answer. Each call makes a document,
// parses the text and destroys the document, for ours (ParseW of the UTF-16 text) and
// RapidJSON's UTF-16 DOM side by side, on texts from a 171-byte answer to the large documents.
// Cases are run in interleaved rounds (a batch of calls each), and a case's figure is its
// fastest round. Page faults are counted around each batch, which follows a call of its own:
// per call in the steady state (the batch, the median round), and on that first call after
// the other cases ran (the median round).
// Under Windows the A forms are measured too: ParseA + GetTextA of the answer's URL against
// the chain an author would write instead (the system's code page conversion, RapidJSON's
// UTF-16 DOM, FindMember, the conversion back).
//
//   kestrave_bench_drop [--data=DIR] [--warm] [--raised] [--held] [--rounds=N] [--batch-ms=MS]
//                       [--filter=TEXT]
// --warm: the process first takes a few MB of mixed live blocks and keeps other parsed
//   documents, as a host's process does after hours; else it holds nothing else (cold).
// --raised: natively, glibc's mmap and trim thresholds raised first (the held-document
//   program's setting); by default the allocator runs as the system sets it.
// --held: instead, ParseW with the document kept (destroyed outside the timing) and the compact
//   ToJsonW of a parsed document, as the held-document program measures them, here in a cold or
//   a warm process.
#include <json/json.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cases.h"
#include "probe.h"
#include "text.h"

namespace kestrave::bench {
namespace {

using Doc8 = rapidjson::Document;
using Doc16 = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;

// A file download answer of the host, 163 units, 171 bytes of GBK.
constexpr char16_t kAnswer[] =
    u"{\"retcode\":0,\"retmsg\":\"\u6210\u529f\",\"downloadurl\":\"http://files.example.test/"
    u"ftn_handler/5f3a9c2e81d04b7a/?fname=report.docx\",\"filename\":\"\u5b63\u5ea6\u62a5"
    u"\u544a\u6c47\u603b.docx\",\"size\":48213,\"id\":77}";
constexpr char16_t kUrlKey16[] = u"downloadurl";
constexpr char kUrlKey[] = "downloadurl";

struct Text {
  std::string name;
  std::u16string utf16;
  std::string gbk;
};

Text MakeText(std::string name, std::u16string utf16) {
  Text t{std::move(name), std::move(utf16), {}};
  t.gbk = Utf16ToGbk(t.utf16);
  return t;
}

// The first count statuses of twitter as a document of their own, laid out as the file is.
std::u16string Statuses(const Doc8& twitter, rapidjson::SizeType count) {
  Doc8 part;
  part.SetObject();
  rapidjson::Value list(rapidjson::kArrayType);
  const rapidjson::Value& statuses = twitter["statuses"];
  for (rapidjson::SizeType k = 0; k < count; ++k) {
    list.PushBack(rapidjson::Value(statuses[k], part.GetAllocator()), part.GetAllocator());
  }
  part.AddMember("statuses", list, part.GetAllocator());
  rapidjson::StringBuffer out;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
  writer.SetIndent(' ', 2);
  part.Accept(writer);
  return Utf8ToUtf16(out.GetString());
}

std::vector<Text> MakeTexts(const std::vector<Document>& docs) {
  std::vector<Text> texts{MakeText("answer", kAnswer)};
  Doc8 twitter;
  twitter.Parse(docs.at(0).utf8.c_str());
  if (twitter.HasParseError()) throw std::runtime_error("twitter does not parse");
  for (rapidjson::SizeType n : {1u, 3u, 10u, 30u}) {
    texts.push_back(
        MakeText(std::to_string(n) + (n == 1 ? " status" : " statuses"), Statuses(twitter, n)));
  }
  for (const Document& d : docs) texts.push_back(Text{d.name, d.utf16, d.gbk});
  return texts;
}

void Require(bool ok, const Text& text, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed on " + text.name);
}

// What each case does once per call.
struct DropCase {
  const Text* text;
  std::string what;
  std::function<void()> call;
  std::function<void()> reset;  // after each call, outside the timing (held documents)
  double bestNs = 1e300;
  std::vector<double> faults;  // per call, one figure a round
  std::vector<double> firstFaults;
  long batch = 1;
};

void Add(std::vector<DropCase>& cases, const Text& text, const char* what,
         std::function<void()> call, std::function<void()> reset = {}) {
  DropCase c;
  c.text = &text;
  c.what = what;
  c.call = std::move(call);
  c.reset = std::move(reset);
  cases.push_back(std::move(c));
}

// A document parsed and kept (destroyed outside the timing), and the compact write of one,
// as the held-document program measures them, for a cold or warm process of this one.
void AddHeld(std::vector<DropCase>& cases, const Text& t) {
  auto ours = std::make_shared<std::optional<json::JsonObject>>();
  Add(
      cases, t, "held ours", [ours, &t] { KeepAlive(ours->emplace().ParseW(t.utf16)); },
      [ours] { ours->reset(); });
  auto peer = std::make_shared<std::optional<Doc16>>();
  Add(
      cases, t, "held rapidjson.u16", [peer, &t] { peer->emplace().Parse(t.utf16.c_str()); },
      [peer] { peer->reset(); });
  auto written = std::make_shared<json::JsonObject>();
  written->ParseW(t.utf16);
  Add(cases, t, "write ours", [written] { KeepAlive(written->ToJsonW()); });
  auto source = std::make_shared<Doc16>();
  source->Parse(t.utf16.c_str());
  Add(cases, t, "write rapidjson.u16", [source] {
    rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>> out;
    rapidjson::Writer<decltype(out), rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> w(out);
    source->Accept(w);
    KeepAlive(out.GetString());
  });
}

std::vector<DropCase> MakeCases(const std::vector<Text>& texts, bool chains, bool held) {
  std::vector<DropCase> cases;
  for (const Text& t : texts) {
    if (held) {
      AddHeld(cases, t);
      continue;
    }
    json::JsonObject trial;
    Require(trial.ParseW(t.utf16), t, "ParseW");
    Doc16 peer;
    Require(!peer.Parse(t.utf16.c_str()).HasParseError(), t, "RapidJSON UTF-16");
    Add(cases, t, "ours", [&t] {
      json::JsonObject d;
      KeepAlive(d.ParseW(t.utf16));
    });
    Add(cases, t, "rapidjson.u16", [&t] {
      Doc16 d;
      d.Parse(t.utf16.c_str());
      KeepAlive(d);
    });
    if (!chains) continue;
    Add(cases, t, "ours A", [&t] {
      json::JsonObject d;
      d.ParseA(t.gbk);
      KeepAlive(d.GetTextA(kUrlKey));
    });
    Add(cases, t, "chain", [&t] {
      const std::u16string wide = GbkToUtf16(t.gbk);
      Doc16 d;
      d.Parse(wide.c_str());
      std::string url;
      if (d.IsObject()) {
        const auto m = d.FindMember(kUrlKey16);
        if (m != d.MemberEnd() && m->value.IsString()) {
          url = Utf16ToGbk(std::u16string_view(m->value.GetString(), m->value.GetStringLength()));
        }
      }
      KeepAlive(url);
    });
  }
  return cases;
}

// Mixed live blocks of 16 bytes to 4 KB, every third one freed again, so the heap has holes.
std::vector<void*> HoldMixedBlocks(std::size_t count) {
  std::vector<void*> held;
  unsigned seed = 12345;
  for (std::size_t k = 0; k < count; ++k) {
    seed = seed * 1103515245u + 12345u;
    void* block = std::malloc(std::size_t{16} << (seed >> 16) % 9);
    if (k % 3 == 2) {
      std::free(block);
    } else {
      held.push_back(block);
    }
  }
  return held;
}

void TimeRound(DropCase& c) {
  const std::int64_t firstBefore = MinorFaults();
  c.call();
  c.firstFaults.push_back(static_cast<double>(MinorFaults() - firstBefore));
  if (c.reset) c.reset();
  const std::int64_t faultsBefore = MinorFaults();
  double ns = 0;
  if (c.reset) {
    for (long k = 0; k < c.batch; ++k) {
      const double start = NowNs();
      c.call();
      ns += NowNs() - start;
      c.reset();
    }
  } else {
    const double start = NowNs();
    for (long k = 0; k < c.batch; ++k) c.call();
    ns = NowNs() - start;
  }
  ns /= static_cast<double>(c.batch);
  c.faults.push_back(static_cast<double>(MinorFaults() - faultsBefore) /
                     static_cast<double>(c.batch));
  c.bestNs = std::min(c.bestNs, ns);
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

const DropCase* Find(const std::vector<DropCase>& cases, const Text* text, const char* what) {
  for (const DropCase& c : cases) {
    if (c.text == text && c.what == what) return &c;
  }
  return nullptr;
}

void PrintPair(const std::vector<DropCase>& cases, const Text& t, const char* ours,
               const char* peer, double target) {
  const DropCase* a = Find(cases, &t, ours);
  const DropCase* b = Find(cases, &t, peer);
  if (!a || !b) return;
  const double ratio = b->bestNs / a->bestNs;
  std::printf("| %s | %zu | %.2f | %.2f | %.2f%s | %.1f | %.1f | %.0f | %.0f |\n", t.name.c_str(),
              t.utf16.size(), a->bestNs / 1e3, b->bestNs / 1e3, ratio,
              ratio >= target ? "" : " **missed**", Median(a->faults), Median(b->faults),
              Median(a->firstFaults), Median(b->firstFaults));
}

void PrintTable(const char* title, const std::vector<DropCase>& cases,
                const std::vector<Text>& texts, const char* ours, const char* peer,
                const char* peerName, double target) {
  std::printf(
      "\n%s\n\n| Text | UTF-16 units | ours us | %s us | ratio (target %.1f) | faults ours | "
      "faults %s | first call ours | first call %s |\n|---|---:|---:|---:|---:|---:|---:|---:|"
      "---:|\n",
      title, peerName, target, peerName, peerName);
  for (const Text& t : texts) PrintPair(cases, t, ours, peer, target);
}

void PrintHeaps(const std::vector<Text>& texts) {
  std::printf(
      "\nHeap of a parsed document\n\n| Text | ours KB | RapidJSON UTF-16 KB | ours / RapidJSON "
      "UTF-16 (target at most 1.2) |\n|---|---:|---:|---:|\n");
  for (const Text& t : texts) {
    const double ours = static_cast<double>(OurHeapOf(t.utf16));
    const double peer = static_cast<double>(HeapOf([&t] {
      auto d = std::make_unique<Doc16>();
      d->Parse(t.utf16.c_str());
      return d;
    }));
    std::printf("| %s | %.0f | %.0f | %.2f%s |\n", t.name.c_str(), ours / 1e3, peer / 1e3,
                ours / peer, ours <= 1.2 * peer ? "" : " **missed**");
  }
}

struct Options {
  bool warm = false;
  bool raised = false;
  bool held = false;
  int rounds = 11;
  double batchMs = 20;
  std::string filter;
};

Options ReadOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--warm") {
      o.warm = true;
    } else if (a == "--raised") {
      o.raised = true;
    } else if (a == "--held") {
      o.held = true;
    } else if (a.rfind("--rounds=", 0) == 0) {
      o.rounds = std::max(1, std::atoi(a.c_str() + 9));
    } else if (a.rfind("--batch-ms=", 0) == 0) {
      o.batchMs = std::atof(a.c_str() + 11);
    } else if (a.rfind("--filter=", 0) == 0) {
      o.filter = a.substr(9);
    } else {
      throw std::runtime_error("unknown argument " + a);
    }
  }
  return o;
}

int Run(int argc, char** argv) {
  const std::vector<Document> docs = LoadDocuments(DataDirectory(argc, argv));
  const Options options = ReadOptions(argc, argv);
  const bool raised = options.raised && RaiseAllocatorThresholds();
  std::vector<Text> texts = MakeTexts(docs);
  if (!options.filter.empty()) {
    std::erase_if(texts, [&](const Text& t) { return t.name.find(options.filter) == t.name.npos; });
  }
#if defined(_WIN32)
  constexpr bool kChains = true;
#else
  constexpr bool kChains = false;
#endif
  // The warm process's other data: live blocks and documents of both libraries.
  std::vector<void*> blocks;
  std::vector<std::unique_ptr<json::JsonObject>> oursHeld;
  std::vector<std::unique_ptr<Doc16>> peerHeld;
  if (options.warm) {
    blocks = HoldMixedBlocks(12000);
    for (const Document& d : docs) {
      if (d.name != "citm_catalog" && d.name != "members") continue;
      oursHeld.push_back(std::make_unique<json::JsonObject>());
      oursHeld.back()->ParseW(d.utf16);
      peerHeld.push_back(std::make_unique<Doc16>());
      peerHeld.back()->Parse(d.utf16.c_str());
    }
  }
  std::vector<DropCase> cases = MakeCases(texts, kChains && !options.held, options.held);
  for (DropCase& c : cases) {
    c.call();
    if (c.reset) c.reset();
    const double start = NowNs();
    c.call();
    const double once = std::max(NowNs() - start, 1.0);
    if (c.reset) c.reset();
    c.batch = std::max(3L, static_cast<long>(options.batchMs * 1e6 / once));
  }
  for (int round = 0; round < options.rounds; ++round) {
    for (DropCase& c : cases) TimeRound(c);
  }
  std::printf("%s, %s process, %s; fastest of %d interleaved rounds\n",
              options.held ? "Held documents" : "Parse and drop", options.warm ? "warm" : "cold",
              raised ? "glibc's thresholds raised" : "the allocator as the system sets it",
              options.rounds);
  if (options.held) {
    PrintTable("ParseW, the document kept (destroyed outside the timing)", cases, texts,
               "held ours", "held rapidjson.u16", "RapidJSON UTF-16", 1.2);
    PrintTable("ToJsonW of a parsed document (compact)", cases, texts, "write ours",
               "write rapidjson.u16", "RapidJSON UTF-16", 1.2);
    PrintHeaps(texts);
  } else {
    PrintTable("ParseW: made, parsed, destroyed", cases, texts, "ours", "rapidjson.u16",
               "RapidJSON UTF-16", 1.2);
  }
  if (kChains && !options.held) {
    PrintTable(
        "ParseA + GetTextA(\"downloadurl\") against MultiByteToWideChar(936) + RapidJSON UTF-16 + "
        "FindMember + WideCharToMultiByte",
        cases, texts, "ours A", "chain", "chain", 1.5);
  }
  std::printf("\nKept by ours for the next parse at the end: %zu KB; mapped in all: %zu KB\n",
              json::KeptBytes() / 1000, json::MappedBytes() / 1000);
  for (void* block : blocks) std::free(block);
  return 0;
}

}  // namespace
}  // namespace kestrave::bench

int main(int argc, char** argv) {
  return kestrave::bench::Guarded(kestrave::bench::Run, argc, argv);
}
