#include "tools/hostsim/expectations.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>

#include "tools/hostsim/sha256.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

bool IsAbsolute(const std::string& path) {
  // A colon in second place or two leading backslashes make a path absolute: "C:\a" and "\\srv\a"
  // are kept, while "\a" is taken as relative. A trail byte of a two-byte GBK character is 0x40 or
  // more, so it cannot be mistaken for the colon (0x3A).
  return (path.size() > 1 && path[1] == ':') || path.starts_with("\\\\");
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which GBK bytes give where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

FileExpectation ReadFileEntry(const Scenario& s, const json::JsonNode& node,
                              const std::string& dir) {
  CheckMembers(node, {"path", "size", "sha256", "absent"}, "expect.files");
  FileExpectation f;
  f.path = s.Text(node, "path");
  if (f.path.empty()) throw ScenarioError("expect.files: an entry without \"path\"");
  // Plain concatenation, so `dir` must end with a separator: "data\" and "a.txt" give
  // "data\a.txt".
  if (!IsAbsolute(f.path)) f.path = dir + f.path;
  f.absent = Truth(node, "absent", "expect.files");
  // The size stays unset when missing, so an expected size of 0 is still a real check for an empty
  // file.
  if (node.ExistsA("size"))
    f.size = static_cast<std::uint64_t>(Integer(node, "size", "expect.files", 0, INT64_MAX));
  // Lower-cased before the digit check, which accepts lower-case letters only, and so that
  // CheckFile can compare it with the digest as plain text.
  f.sha256 = Lower(s.Text(node, "sha256"));
  if (!f.sha256.empty() && (f.sha256.size() != 64 ||
                            f.sha256.find_first_not_of("0123456789abcdef") != std::string::npos))
    throw ScenarioError(Cat("expect.files: \"sha256\" of ", f.path, " is not 64 hex digits"));
  return f;
}

MessageExpectation ReadMessage(const Scenario& s, const json::JsonNode& node) {
  CheckMembers(node, {"to", "group", "robot", "text", "texts"}, "expect.messages");
  MessageExpectation m;
  // "group" decides the kind of chat; "to" is read only when "group" is missing.
  m.group = node.ExistsA("group");
  if (!m.group && !node.ExistsA("to"))
    throw ScenarioError("expect.messages: an entry needs \"to\" (a friend) or \"group\"");
  m.target = Integer(node, m.group ? "group" : "to", "expect.messages", INT64_MIN, INT64_MAX);
  if (node.ExistsA("robot"))
    m.robot = Integer(node, "robot", "expect.messages", INT64_MIN, INT64_MAX);
  m.exact = node.ExistsA("texts");
  // The two flags are equal both when neither member is present and when both are, so one
  // comparison refuses both mistakes.
  if (m.exact == node.ExistsA("text"))
    throw ScenarioError(
        "expect.messages: an entry needs \"text\" (one message) or \"texts\" "
        "(every message of the chat), not both");
  if (m.exact && node.GetTypeA("texts") != json::kArray)
    throw ScenarioError("expect.messages: \"texts\" must be an array of texts");
  for (const json::JsonNode& text : Elements(node, m.exact ? "texts" : "text"))
    m.texts.push_back(s.Text(text, ""));
  return m;
}

// A call expectation is an operation name or {"op": name, "times": n}.
CallExpectation ReadCall(const json::JsonNode& node, bool never) {
  // Starts from the node's own text, which is right for a bare operation name; for an object the
  // name is then replaced by its "op".
  CallExpectation c{node.GetTextA(""), never, std::nullopt};
  if (node.GetTypeA("") == json::kObject) {
    CheckMembers(node, {"op", "times"}, "expect.called");
    c.op = node.GetTextA("op");
    if (node.ExistsA("times"))
      c.times = static_cast<std::int32_t>(Integer(node, "times", "expect.called", 0, INT32_MAX));
  }
  CheckOperation(c.op, never ? "expect.notCalled" : "expect.called");
  return c;
}

Outcome CheckFile(const FileExpectation& f) {
  // No digest is taken to mean that there is no file. This one result therefore decides both the
  // "absent" case and the "missing" one.
  const auto digest = DigestFile(GbkToWide(f.path));
  if (f.absent) {
    return digest ? Outcome{false, Cat("unexpected: file ", f.path, " exists")}
                  : Outcome{true, Cat("ok: no file ", f.path)};
  }
  if (!digest) return {false, Cat("missing: file ", f.path)};
  // Size is compared before the hash, so a file that differs in both is reported once, with the
  // two sizes.
  if (f.size && *f.size != digest->size) {
    return {false, Cat("wrong: file ", f.path, " has ", std::to_string(digest->size),
                       " bytes, expected ", std::to_string(*f.size))};
  }
  if (!f.sha256.empty() && f.sha256 != digest->sha256) {
    return {false,
            Cat("wrong: file ", f.path, " has SHA-256 ", digest->sha256, ", expected ", f.sha256)};
  }
  return {true, Cat("ok: file ", f.path, " (", std::to_string(digest->size), " bytes, SHA-256 ",
                    digest->sha256, ")")};
}

std::string ChatOf(const MessageExpectation& m) {
  return Cat(m.group ? "group " : "friend ", std::to_string(m.target));
}

// The texts in quotes, separated by commas, or "nothing".
std::string Quoted(const std::vector<std::string>& texts) {
  if (texts.empty()) return "nothing";
  std::string out;
  for (const std::string& t : texts) out += Cat(out.empty() ? "" : ", ", "\"", t, "\"");
  return out;
}

// Each text expected is matched with a message the chat received; a text without one is
// missing (with what the chat received that nothing matched), and for an exact entry every
// message left over is unexpected and the order must be the same.
void CheckMessages(const MessageExpectation& m, const std::vector<SentMessage>& sent,
                   std::vector<Outcome>& out) {
  std::vector<std::string> received;
  for (const SentMessage& s : sent)
    if (s.group == m.group && s.target == m.target && (!m.robot || *m.robot == s.robot))
      received.push_back(s.text);
  std::vector<bool> matched(received.size(), false);
  std::vector<std::size_t> order;
  std::vector<std::string> missing;
  for (const std::string& text : m.texts) {
    std::size_t i = 0;
    while (i < received.size() && (matched[i] || received[i] != text)) ++i;
    if (i < received.size()) {
      matched[i] = true;
      order.push_back(i);
    } else {
      missing.push_back(text);
    }
  }
  std::vector<std::string> others;
  for (std::size_t i = 0; i < received.size(); ++i)
    if (!matched[i]) others.push_back(received[i]);
  const std::string chat = ChatOf(m);
  // What the chat got instead: the messages no text matched, or, when the other texts
  // matched them all, those.
  const std::string instead =
      !others.empty()    ? Cat(chat, " received instead ", Quoted(others))
      : received.empty() ? Cat(chat, " received nothing")
                         : Cat(chat, " received no other message: ", Quoted(received),
                               received.size() == 1 ? " matches" : " match", " the other texts");
  for (const std::string& text : m.texts) {
    const bool absent = std::find(missing.begin(), missing.end(), text) != missing.end();
    out.push_back(
        absent ? Outcome{false, Cat("missing: message to ", chat, ": ", text, " (", instead, ")")}
               : Outcome{true, Cat("ok: message to ", chat, ": ", text)});
  }
  if (!m.exact) return;
  for (const std::string& text : others)
    out.push_back({false, Cat("unexpected: message to ", chat, ": ", text)});
  if (missing.empty() && !std::is_sorted(order.begin(), order.end()))
    out.push_back({false, Cat("wrong: ", chat,
                              " received the messages in another order: ", Quoted(received))});
}

Outcome CheckCall(const CallExpectation& c, const Host& host) {
  const auto n = static_cast<std::int32_t>(host.CallsOf(c.op).size());
  const std::string count = Cat(c.op, " called ", std::to_string(n), n == 1 ? " time" : " times");
  // For an operation that must not be called, the count alone decides, and the line names how
  // often it was called.
  if (c.never)
    return n == 0 ? Outcome{true, Cat("ok: ", c.op, " not called")}
                  : Outcome{false, Cat("unexpected: ", count)};
  if (n == 0) return {false, Cat("missing: a call of ", c.op)};
  if (c.times && *c.times != n)
    return {false, Cat("wrong: ", count, ", expected ", std::to_string(*c.times))};
  return {true, Cat("ok: ", count)};
}

DownloadExpectation ReadDownloads(const json::JsonNode& node) {
  CheckMembers(node, {"done", "distinctPaths"}, "expect.downloads");
  DownloadExpectation d;
  if (node.ExistsA("done")) d.done = Integer(node, "done", "expect.downloads", 0, INT64_MAX);
  d.distinctPaths = Truth(node, "distinctPaths", "expect.downloads");
  return d;
}

// Up to three texts, then how many more.
std::string Some(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size() && i < 3; ++i) out += Cat(i ? ", " : "", texts[i]);
  if (texts.size() > 3) out += Cat(" and ", std::to_string(texts.size() - 3), " more");
  return out;
}

// A download counts as done when it succeeded and its file is still there at the end: one
// overwritten by another download's is lost.
void CheckDownloads(const DownloadExpectation& d, const std::vector<DownloadResult>& results,
                    std::vector<Outcome>& out) {
  if (d.done) {
    std::int64_t done = 0;
    std::vector<std::string> failed, gone;
    for (const DownloadResult& r : results) {
      if (!r.ok) {
        failed.push_back(Cat(r.url, ": ", r.error));
      } else if (GetFileAttributesW(GbkToWide(r.path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        gone.push_back(r.path);
      } else {
        ++done;
      }
    }
    std::string line = Cat(std::to_string(done), done == 1 ? " download done" : " downloads done");
    if (!failed.empty())
      line += Cat("; ", std::to_string(failed.size()), " failed: ", Some(failed));
    if (!gone.empty()) line += Cat("; files gone: ", Some(gone));
    out.push_back(
        done == *d.done && failed.empty() && gone.empty()
            ? Outcome{true, Cat("ok: ", line)}
            : Outcome{false, Cat("wrong: ", line, ", expected ", std::to_string(*d.done))});
  }
  if (!d.distinctPaths) return;
  std::map<std::string, int> uses;
  for (const DownloadResult& r : results) ++uses[Lower(r.path)];
  std::vector<std::string> twice;
  for (const auto& [path, n] : uses)
    if (n > 1) twice.push_back(Cat(path, " (", std::to_string(n), " times)"));
  out.push_back(twice.empty()
                    ? Outcome{true, Cat("ok: each of ", std::to_string(results.size()),
                                        " downloads to a path of its own")}
                    : Outcome{false, Cat("wrong: downloads given one path: ", Some(twice))});
}

std::string Ms(double ms) { return OneDecimal(ms) + " ms"; }

Outcome CheckHandlerTime(std::int64_t bound, const HandlerClock& clock) {
  const std::vector<TimedCall> slowest = clock.Slowest(clock.Count());
  std::vector<std::string> over;
  for (const TimedCall& c : slowest)
    if (c.ms > static_cast<double>(bound)) over.push_back(Cat(Ms(c.ms), " ", c.what));
  const std::string most = slowest.empty() ? "no call" : Cat("slowest ", Ms(slowest[0].ms));
  if (over.empty())
    return {true, Cat("ok: every handler call within ", std::to_string(bound), " ms (", most, ")")};
  return {false, Cat("wrong: ", std::to_string(over.size()),
                     over.size() == 1 ? " handler call over " : " handler calls over ",
                     std::to_string(bound), " ms: ", Some(over))};
}

Outcome CheckHeapGrowth(std::int64_t bound, const HeapMeter& heap) {
  const auto growth = heap.Measured();
  if (!growth)
    return {false,
            "missing: the heap's growth (it needs a plug-in that imports an allocator "
            "and at least two events)"};
  const std::string perEvent = OneDecimal(growth->PerEvent());
  const std::string line = Cat(
      "the plug-in's heap ", growth->bytes < 0 ? "shrank by " : "grew by ",
      std::to_string(growth->bytes < 0 ? -growth->bytes : growth->bytes), " bytes over ",
      std::to_string(growth->events), " events, ", perEvent, " bytes per event (at most ",
      std::to_string(bound), " per event and ", std::to_string(HeapMeter::kTolerance), " in all)");
  const bool met = growth->bytes <= bound * growth->events + HeapMeter::kTolerance;
  return {met, Cat(met ? "ok: " : "wrong: ", line)};
}

}  // namespace

Expectations ReadExpectations(const Scenario& s, const std::string& dataDirectory) {
  Expectations e;
  if (!s.root().ExistsA("expect")) return e;
  const json::JsonNode expect = s.root().GetMemberA("", "expect");
  CheckMembers(expect,
               {"files", "messages", "called", "notCalled", "fault", "downloads", "handlerMs",
                "heapBytesPerEvent"},
               "expect");
  if (expect.ExistsA("handlerMs"))
    e.handlerMs = Integer(expect, "handlerMs", "expect", 0, INT32_MAX);
  if (expect.ExistsA("heapBytesPerEvent"))
    e.heapBytesPerEvent = Integer(expect, "heapBytesPerEvent", "expect", 0, INT32_MAX);
  if (expect.ExistsA("downloads")) e.downloads = ReadDownloads(expect.GetMemberA("", "downloads"));
  e.fault = Truth(expect, "fault", "expect");
  for (const auto& node : Elements(expect, "files"))
    e.files.push_back(ReadFileEntry(s, node, dataDirectory));
  for (const auto& node : Elements(expect, "messages")) e.messages.push_back(ReadMessage(s, node));
  for (const auto& node : Elements(expect, "called")) e.calls.push_back(ReadCall(node, false));
  for (const auto& node : Elements(expect, "notCalled")) e.calls.push_back(ReadCall(node, true));
  return e;
}

std::vector<Outcome> Check(const Expectations& e, const Host& host, const Simulation& sim,
                           const HandlerClock& clock, const HeapMeter& heap, bool faulted) {
  std::vector<Outcome> out;
  if (e.fault) {
    out.push_back(faulted ? Outcome{true, "ok: the plug-in faulted"}
                          : Outcome{false, "missing: a fault of the plug-in"});
  } else if (faulted) {
    out.push_back({false, "unexpected: the plug-in faulted"});
  }
  for (const auto& f : e.files) out.push_back(CheckFile(f));
  const std::vector<SentMessage> sent = sim.Messages();
  for (const auto& m : e.messages) CheckMessages(m, sent, out);
  for (const auto& c : e.calls) out.push_back(CheckCall(c, host));
  if (e.downloads) CheckDownloads(*e.downloads, sim.DownloadResults(), out);
  if (e.handlerMs) out.push_back(CheckHandlerTime(*e.handlerMs, clock));
  if (e.heapBytesPerEvent) out.push_back(CheckHeapGrowth(*e.heapBytesPerEvent, heap));
  return out;
}

}  // namespace kestrave::hostsim
