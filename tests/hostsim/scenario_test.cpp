// Reading scenarios and registrations: what a mistake in either is reported as.
#include <gtest/gtest.h>
#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "hostapi/host_api.h"
#include "hostapi/host_memory.h"
#include "hostapi/operation_table.h"
#include "tools/hostsim/events.h"
#include "tools/hostsim/expectations.h"
#include "tools/hostsim/heap_frees.h"
#include "tools/hostsim/registration.h"
#include "tools/hostsim/simulation.h"
#include "tools/hostsim/stores.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// Writes `bytes` as a scenario file; returns its path.
std::wstring WriteScenario(const std::string& bytes) {
  // The file name is fixed, so each call overwrites the scenario of the call before; a caller has
  // to read its file before asking for another. GetTempPathW returns a path that ends in a
  // backslash, which is why the name is appended directly.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"hostsim-scenario-test.json";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  // The bytes go out unconverted, so a case can hold a byte order mark or a byte that is no UTF-8.
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // The handle was opened with share mode 0, so it must be closed before the caller opens the path
  // for reading.
  CloseHandle(file);
  return path;
}

// Writes `bytes` as a scenario file and reads it with everything a run reads before it starts.
std::string ProblemOfFile(const std::string& bytes) {
  // The first ScenarioError leaves the try block, so only one mistake per file is reported. With
  // mistakes in both "expect" and an event, the one in "expect" wins, because the expectations are
  // read first.
  const std::wstring path = WriteScenario(bytes);
  try {
    Scenario s(path);
    // Defined before the expectations are read, because a placeholder without a definition is
    // itself reported as a mistake.
    s.Define("DATA_DIR", "C:\\data\\");
    ReadExpectations(s, "C:\\data\\");
    // Constructed only for the checks its constructor makes; no event is run here.
    Events events(s);
    return "";
  } catch (const ScenarioError& e) {
    // Only ScenarioError counts as a reported mistake. Another exception passes through and fails
    // the test instead of being compared as text.
    return e.what();
  }
}

// The same for `text` in GBK, as literals are compiled, written as UTF-8.
std::string ScenarioProblem(const std::string& text) { return ProblemOfFile(GbkToUtf8(text)); }

// Both texts are GBK literals: the scenario is converted to UTF-8 on its way into the file, while
// the expected problem is compared with the error text as it stands.
struct ProblemCase {
  std::string scenario;
  std::string problem;  // a part of the error; empty: no error
};

// Expects each case to report a text that contains its problem, so a case can leave out the line
// and column or the rest of the wording.
void ExpectProblems(std::span<const ProblemCase> cases) {
  for (const auto& c : cases) {
    const std::string problem = ScenarioProblem(c.scenario);
    // An empty problem needs its own branch: find("") succeeds at position 0 of whatever text it
    // searches, so the search below would accept every error.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.scenario;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.scenario << "\n -> " << problem;
    }
  }
}

// The first case is a correct scenario and guards against checks that refuse too much. The others
// hold one mistake each, from the outermost value through events and answers to the expectations.
TEST(Scenario, MistakesAreNamed) {
  const ProblemCase cases[] = {
      {R"({"events": [], "expect": {"files": [{"path": "a.txt", "size": 3}]}})", ""},
      {"[1, 2]", "the scenario must be a JSON object"},
      {R"({"events": [{"type": "privat"}]})", "unknown event type \"privat\""},
      {R"({"events": [{"type": "private", "form": 1}]})",
       "event \"private\": unknown member \"form\""},
      {R"({"events": [{"type": "group", "file": {"id": "g", "URL": "x"}}]})",
       "file: unknown member \"URL\""},
      {R"({"events": [{"type": "start", "answers": {"发送好友消": "x"}}]})",
       "answers: \"发送好友消\" is no host operation"},
      {R"({"expect": {"called": ["置文件下"]}})",
       "expect.called: \"置文件下\" is no host operation"},
      {R"({"expect": {"notCalled": [{"op": "x"}]}})",
       "expect.notCalled: \"x\" is no host operation"},
      {R"({"expect": {"messages": [{"text": "hi"}]}})", "needs \"to\" (a friend) or \"group\""},
      {R"({"expect": {"messages": [{"to": 1}]}})", "needs \"text\" (one message) or \"texts\""},
      {R"({"expect": {"messages": [{"to": 1, "text": "a", "texts": ["a"]}]}})", "not both"},
      {R"({"expect": {"messages": [{"to": 1, "texts": "a"}]}})", "must be an array of texts"},
      {R"({"expect": {"files": [{"size": 3}]}})", "an entry without \"path\""},
      {R"({"expect": {"files": [{"path": "a", "sha256": "abc"}]}})", "is not 64 hex digits"},
      {R"({"expect": {"files": [{"path": "${NO_SUCH_NAME_HERE}x"}]}})",
       "nothing defines the placeholder ${NO_SUCH_NAME_HERE}"},
  };
  ExpectProblems(cases);
}

// What the host is to store: named by position or word, of the argument's kind, no records.
TEST(Scenario, StoresAreChecked) {
  // Positions count from 1. The web login has five arguments and only the fifth is a &text, so "5"
  // and "&text" reach the same one, while "2" is a text passed by value and is refused. The TEA
  // operation has more than one &bytes, so there the word alone is ambiguous and a position is
  // needed. The limits are tried one step beyond: 256 for a byte, 2147483648 for an &i32.
  const ProblemCase cases[] = {
      {R"({"events": [{"type": "start", "stores": {"登录网页取ck": {"5": "x", "&text": "y"}}}]})",
       ""},
      {R"({"events": [{"type": "start", "stores": {"TEA加密": {"1": [0, 255], "2": "密"}}}]})", ""},
      {R"({"events": [{"type": "start", "stores": {"发送好友消": {}}}]})",
       "stores: \"发送好友消\" is no host operation"},
      {R"({"events": [{"type": "start", "stores": {"登录网页取ck": {"6": "x"}}}]})",
       "stores of 登录网页取ck: 登录网页取ck has no argument 6 (it has 5)"},
      {R"({"events": [{"type": "start", "stores": {"登录网页取ck": {"2": "x"}}}]})",
       "stores of 登录网页取ck, argument 2 (text): no by-reference argument"},
      {R"({"events": [{"type": "start", "stores": {"登录网页取ck": {"&text": 5}}}]})",
       "argument 5 (&text) must be a text"},
      {R"({"events": [{"type": "start", "stores": {"发送好友消息": {"&i32": 1.5}}}]})",
       "stores of 发送好友消息, argument 5 (&i32) must be a whole number, not 1.5"},
      {R"({"events": [{"type": "start", "stores": {"发送好友消息": {"&i32": 2147483648}}}]})",
       "(at most 2147483647)"},
      {R"({"events": [{"type": "start", "stores": {"发送好友消息": {"&text": "x"}}}]})",
       "\"&text\" names no argument; name it by its position, counted from 1"},
      {R"({"events": [{"type": "start", "stores": {"TEA加密": {"&bytes": "x"}}}]})",
       "\"&bytes\" names more than one argument"},
      {R"({"events": [{"type": "start", "stores": {"TEA加密": {"1": [256]}}}]})",
       "argument 1 (&bytes): a byte must be a whole number of 0 or more, not 256 (at most 255)"},
      {R"({"events": [{"type": "start", "stores": {"删除群成员_批量": {"3": 5}}}]})",
       "argument 3 (&i64[]) must be an array of numbers"},
      {R"({"events": [{"type": "start", "stores": {"查询好友信息": {"3": {}}}}]})",
       "hostsim cannot give the contents of a host record (FriendInfo)"},
      {R"({"events": [{"type": "start", "stores": {"登录网页取ck": "x"}}]})",
       "stores of 登录网页取ck must be an object"},
  };
  ExpectProblems(cases);
}

// Strict JSON: the first mistake with its line and column (in characters), and members that
// need a whole number or a truth value refusing anything else.
TEST(Scenario, StrictJson) {
  // Columns count characters, not bytes: in the "caption" case the two Chinese characters take
  // columns 14 and 15, so x stands at 19, although each takes three bytes in UTF-8. A number is
  // judged by how it is written, so 1e3 is refused as a whole number, while 9223372036854775807,
  // the largest 64-bit value, is accepted.
  const ProblemCase cases[] = {
      {R"({events: []})", "line 1, column 2: a member name must be a text in double quotes"},
      {R"({"events": [],})", "line 1, column 15: a member must follow the comma"},
      {R"({"events": [{"type": "start"},]})",
       "line 1, column 31: an element must follow the comma"},
      {R"({"events": []} x)", "line 1, column 16: text after the end of the JSON value"},
      {R"({"events": [)", "line 1, column 13: the file ends where a value should stand"},
      {R"({"events": [})", "line 1, column 13: a value must be an object, array, text"},
      {"{\n  \"events\": [\n    {\"type\": 'start'}\n  ]\n}", "line 3, column 14: a value must be"},
      {"{\"events\": [] // none\n}", "line 1, column 15: a comma or a closing brace must follow"},
      {R"({"caption": "合影", x})", "line 1, column 19: a member name must be a text"},
      {R"({"events": [], "events": []})", "line 1, column 16: a second member of this name"},
      {R"({"expect": {"files": [{"path": "a", "size": 03}]}})", "a number must not start with 0"},
      {"{\"key\": \"a\tb\"}", "line 1, column 11: a control character in a text"},
      {R"({"key": "a\qb"})", "line 1, column 12: a backslash in a text must start one of"},
      {R"({"key": "\ud800"})", "\\u names the first half of a pair alone"},
      {R"({"expect": {"called": [{"op": "置文件下载", "times": 1.7}]}})",
       "expect.called: \"times\" must be a whole number of 0 or more, not 1.7"},
      {R"({"expect": {"called": [{"op": "置文件下载", "times": 3000000000}]}})",
       "\"times\" must be a whole number of 0 or more, not 3000000000 (at most 2147483647)"},
      {R"({"expect": {"files": [{"path": "a", "absent": "yes"}]}})",
       "expect.files: \"absent\" must be true or false"},
      {R"({"expect": {"fault": 1}})", "expect: \"fault\" must be true or false"},
      {R"({"expect": {"messages": [{"to": "20002", "text": "x"}]}})",
       "expect.messages: \"to\" must be a whole number"},
      {R"({"events": [{"type": "private", "from": 1.5}]})",
       "event: \"from\" must be a whole number, not 1.5"},
      {R"({"events": [{"type": "wait", "ms": -1}]})",
       "event: \"ms\" must be a whole number of 0 or more, not -1"},
      {R"({"events": [{"type": "group", "file": {"id": "g", "size": 1e3}}]})",
       "event: \"size\" must be a whole number of 0 or more, not 1e3"},
      {R"({"events": [{"type": "private", "from": 9223372036854775807}], "key": "\u4e2d"})", ""},
  };
  ExpectProblems(cases);
  // These two go straight to ProblemOfFile, since the conversion from GBK would not leave such
  // bytes as they are. The comparison is with the whole message: the bad byte follows nine
  // characters, hence column 10.
  EXPECT_EQ(ProblemOfFile("{\"key\": \"\xFF\"}"), "line 1, column 10: a byte that is no UTF-8");
  EXPECT_EQ(ProblemOfFile("\xEF\xBB\xBF{\"events\": []}"), "");
}

// A block the host stores replaces the one the variable held, which the host releases; the
// new one is the caller's, released once with the variable. Numbers go in as written.
TEST(Stores, BlocksAreTheCallersToRelease) {
  // The stores stand at the top level here because the test reads them itself with ReadStores
  // instead of through an event.
  const Scenario s(WriteScenario(
      GbkToUtf8(R"({"stores": {"登录网页取ck": {"5": "新的"}, "TEA加密": {"1": [1, 2, 3]},)"
                R"( "发送好友消息": {"4": -9223372036854775808, "5": -1}}})")));
  Host host;
  Reporter report(false);
  Simulation simulation(host, report);
  // The same key is given to the API object below, together with the table of this host.
  simulation.SetKey("key");
  for (const auto& [op, values] : Members(s.root(), "stores")) {
    // The lookup result is dereferenced without a check, so the names in the scenario above must
    // be those of host operations.
    const HostOperationInfo& info = *FindHostOperation(op);
    simulation.SetStores(info, ReadStores(s, info, values));
  }
  HostApi api;
  api.SetKeyAndTable("key", host.ApiTable().c_str());
  HeapFreeCounter counter;

  // The variable starts with a block of its own, so that the store has something to replace.
  HostText text(NewHostText("旧的"));
  // Tracked before the call, because afterwards the variable holds the new block and the old
  // address can no longer be read from it.
  const auto oldText = counter.Track(text.get());
  api.LoginWebForCookie(1, "u", "a", "b", &text);
  EXPECT_EQ(text.view(), "新的");
  // Exactly one: 0 would mean that the old block leaked, 2 that it was released twice.
  EXPECT_EQ(counter.FreesOf(oldText), 1);
  const auto newText = counter.Track(text.get());
  text.Reset();
  // The count of 1 after Reset also shows that the host did not release the block it had handed
  // over.
  EXPECT_EQ(counter.FreesOf(newText), 1);

  HostBytes data;  // null: nothing to release before the store
  HostBytes key = HostBytes::Copy({});
  // The scenario names only argument 1 for this operation, so data receives the three bytes and
  // key is the control.
  api.TeaEncrypt(&data, &key);
  const auto bytes = data.bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(key.bytes().size(), 0u);  // not named: left as it was

  std::int64_t sequence = 0;
  std::int32_t time = 0;
  // The sequence is argument 4 and the time argument 5, counted with robot, friend and text before
  // them. Both start at 0, which differs from the stored values, so a missing store would show.
  api.SendFriendMessage(1, 2, "x", &sequence, &time);
  EXPECT_EQ(sequence, INT64_MIN);
  EXPECT_EQ(time, -1);
  api.SendFriendMessage(1, 2, "y");  // left out: the wrapper's temporaries receive them
  EXPECT_EQ(host.CallsOf("发送好友消息").size(), 2u);
}

// A registration whose addresses lie inside this program, with `replace` applied.
std::string Registration(const std::string& from = "", const std::string& to = "") {
  // A function of this test program serves as the address, since the tests pass the program's own
  // module as the plug-in. It is written as a decimal number, the form the registration uses.
  const std::string inside = std::to_string(reinterpret_cast<std::uintptr_t>(&ProblemOfFile));
  std::string text = R"({"sdkv":"5.1.7","appname":"Demo","author":"A","appv":"2.0","describe":"d",)"
                     R"("getticketaddres":0,"getvefcodeaddres":0,"useproaddres":)" +
                     inside +
                     R"(,"banproaddres":0,"unitproaddres":0,"setproaddres":0,"friendmsaddres":0,)"
                     R"("groupmsaddres":0,"ChannelFunc":0,"eventmsaddres":0,"PmDealFunc":0,)"
                     R"("data":{"needapilist":{"输出日志":{"desc":"logs"}}}})";
  // Only the first occurrence is replaced, and `from` must occur exactly as written above:
  // otherwise find returns npos and replace throws std::out_of_range.
  if (!from.empty()) text.replace(text.find(from), from.size(), to);
  return text;
}

// Each case changes one thing in a registration that is otherwise correct, so the expected list
// has at most one problem. An address of 0 is accepted, as the unchanged text shows, while 16 is
// refused for lying outside the module.
TEST(Registration, ProblemsAreNamed) {
  // A null name yields the module of the running program, the one that contains ProblemOfFile.
  const HMODULE self = GetModuleHandleW(nullptr);
  const struct {
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {Registration(), {}},
      {"[1]", {"the registration is no JSON object"}},
      {Registration("\"appname\":\"Demo\",", ""), {"member \"appname\" is missing"}},
      {Registration("\"appname\":\"Demo\"", "\"appname\":\"\""), {"member \"appname\" is empty"}},
      {Registration("\"appv\":\"2.0\"", "\"appv\":2"), {"member \"appv\" is not a text"}},
      {Registration("\"banproaddres\":0", "\"banproaddres\":\"0\""),
       {"member \"banproaddres\" is not a whole number"}},
      {Registration("\"setproaddres\":0", "\"setproaddres\":16"),
       {"member \"setproaddres\": 16 is not inside the plug-in"}},
      {Registration("{\"desc\":\"logs\"}", "{}"), {"permissions without \"desc\": 输出日志"}},
      {Registration(",\"data\":{\"needapilist\":{\"输出日志\":{\"desc\":\"logs\"}}}", ""),
       {"member \"data\" with the object \"needapilist\" is missing"}},
  };
  for (const auto& c : cases) {
    const auto r = ReadRegistration(c.text.c_str(), self);
    // ASSERT rather than EXPECT, because the loop below indexes r.problems by the expected count
    // and would run past a shorter list.
    ASSERT_EQ(r.problems.size(), c.problems.size()) << c.text;
    // A find result of 0 means that the problem begins with the expected text; whatever follows is
    // left open.
    for (std::size_t i = 0; i < c.problems.size(); ++i)
      EXPECT_EQ(r.problems[i].find(c.problems[i]), 0u) << r.problems[i];
  }
  const auto r = ReadRegistration(Registration().c_str(), self);
  EXPECT_EQ(r.name, "Demo");
  EXPECT_EQ(r.version, "2.0");
  EXPECT_EQ(r.Address("useproaddres"), reinterpret_cast<std::uintptr_t>(&ProblemOfFile));
  EXPECT_EQ(r.Address("friendmsaddres"), 0u);
  EXPECT_EQ(r.permissions, std::vector<std::string>{"输出日志"});
  // An operation name the host does not know is put in the notes and not in the problems.
  const auto unknown = ReadRegistration(
      Registration("\"输出日志\":{\"desc\":\"logs\"}", "\"no such op\":{\"desc\":\"x\"}").c_str(),
      self);
  EXPECT_EQ(unknown.problems, std::vector<std::string>{});
  EXPECT_EQ(unknown.notes, std::vector<std::string>{
                               "permissions for operations this host does not offer: no such op"});
  // A null text is reported as a problem like the others instead of being read.
  EXPECT_EQ(ReadRegistration(nullptr, self).problems,
            std::vector<std::string>{"\"初始化\" returned no text"});
}

}  // namespace
}  // namespace kestrave::hostsim
