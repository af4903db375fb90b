/*
 * Reads what a scenario expects of a run and later compares it with what happened.
 * ReadExpectations turns the "expect" member into typed entries and throws ScenarioError for a
 * malformed one. After the run, Check goes through the fault, the files on disk, the messages the
 * simulation recorded and the calls the host recorded, in that order, and returns Outcome lines
 * that say what was met and what was not. Nothing throws on an unmet expectation, so one run
 * reports them together.
 */
#include "tools/hostsim/expectations.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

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
  // Narrows the run's messages to this chat, in the order they were sent. Without a "robot" in the
  // entry, messages from any robot count.
  std::vector<std::string> received;
  for (const SentMessage& s : sent)
    if (s.group == m.group && s.target == m.target && (!m.robot || *m.robot == s.robot))
      received.push_back(s.text);
  std::vector<bool> matched(received.size(), false);
  std::vector<std::size_t> order;
  std::vector<std::string> missing;
  // Each expected text takes the first equal message not yet taken, so repeated texts need as many
  // messages. With a, b, a received and a, a expected, `order` becomes 0, 2 and b is left over.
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
  for (const std::string& text : m.texts) {
    const bool absent = std::find(missing.begin(), missing.end(), text) != missing.end();
    out.push_back(absent ? Outcome{false, Cat("missing: message to ", chat, ": ", text, " (", chat,
                                              " received ", others.empty() ? "" : "instead ",
                                              Quoted(others), ")")}
                         : Outcome{true, Cat("ok: message to ", chat, ": ", text)});
  }
  // An entry with "text" stops here, so other messages to the chat are no failure. For "texts", an
  // empty list means that the chat is to receive nothing: whatever came is left over and reported
  // below.
  if (!m.exact) return;
  for (const std::string& text : others)
    out.push_back({false, Cat("unexpected: message to ", chat, ": ", text)});
  // `order` holds positions in `received`, listed in the order expected. If a, b is expected and
  // b, a arrives, it is 1, 0, which is not sorted. With a text missing the order is not judged, as
  // that failure is already reported.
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

}  // namespace

Expectations ReadExpectations(const Scenario& s, const std::string& dataDirectory) {
  Expectations e;
  // Without "expect" the empty result still has a meaning: Check then reports a fault as
  // unexpected and nothing else.
  if (!s.root().ExistsA("expect")) return e;
  const json::JsonNode expect = s.root().GetMemberA("", "expect");
  CheckMembers(expect, {"files", "messages", "called", "notCalled", "fault"}, "expect");
  e.fault = Truth(expect, "fault", "expect");
  for (const auto& node : Elements(expect, "files"))
    e.files.push_back(ReadFileEntry(s, node, dataDirectory));
  for (const auto& node : Elements(expect, "messages")) e.messages.push_back(ReadMessage(s, node));
  for (const auto& node : Elements(expect, "called")) e.calls.push_back(ReadCall(node, false));
  for (const auto& node : Elements(expect, "notCalled")) e.calls.push_back(ReadCall(node, true));
  return e;
}

std::vector<Outcome> Check(const Expectations& e, const Host& host, const Simulation& sim,
                           bool faulted) {
  std::vector<Outcome> out;
  // A run that was not to fault and did not adds no line here; the other three cases each add one.
  if (e.fault) {
    out.push_back(faulted ? Outcome{true, "ok: the plug-in faulted"}
                          : Outcome{false, "missing: a fault of the plug-in"});
  } else if (faulted) {
    out.push_back({false, "unexpected: the plug-in faulted"});
  }
  for (const auto& f : e.files) out.push_back(CheckFile(f));
  // The messages are fetched once, and each entry matches against the full list with its own
  // marks, so one message can satisfy two entries.
  const std::vector<SentMessage> sent = sim.Messages();
  for (const auto& m : e.messages) CheckMessages(m, sent, out);
  for (const auto& c : e.calls) out.push_back(CheckCall(c, host));
  return out;
}

}  // namespace kestrave::hostsim
