// Reading scenarios and registrations: what a mistake in either is reported as.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tools/hostsim/events.h"
#include "tools/hostsim/expectations.h"
#include "tools/hostsim/registration.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// Writes `text` (GBK, as literals are compiled) as a UTF-8 scenario file and reads it with
// everything a run reads before it starts.
std::string ScenarioProblem(const std::string& text) {
  const std::string utf8 = GbkToUtf8(text);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"hostsim-scenario-test.json";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  try {
    Scenario s(path);
    s.Define("DATA_DIR", "C:\\data\\");
    ReadExpectations(s, "C:\\data\\");
    Events events(s);
    return "";
  } catch (const ScenarioError& e) {
    return e.what();
  }
}

TEST(Scenario, MistakesAreNamed) {
  const struct {
    std::string scenario;
    std::string problem;
  } cases[] = {
      {R"({"events": [], "expect": {"files": [{"path": "a.txt", "size": 3}]}})", ""},
      {"[1, 2]", "no JSON object"},
      {R"({"events": [)", "no JSON object"},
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
      {R"({"expect": {"files": [{"size": 3}]}})", "an entry without \"path\""},
      {R"({"expect": {"files": [{"path": "a", "sha256": "abc"}]}})", "is not 64 hex digits"},
      {R"({"expect": {"files": [{"path": "${NO_SUCH_NAME_HERE}x"}]}})",
       "nothing defines the placeholder ${NO_SUCH_NAME_HERE}"},
  };
  for (const auto& c : cases) {
    const std::string problem = ScenarioProblem(c.scenario);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.scenario;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.scenario << "\n -> " << problem;
    }
  }
}

// A registration whose addresses lie inside this program, with `replace` applied.
std::string Registration(const std::string& from = "", const std::string& to = "") {
  const std::string inside = std::to_string(reinterpret_cast<std::uintptr_t>(&ScenarioProblem));
  std::string text = R"({"sdkv":"5.1.7","appname":"Demo","author":"A","appv":"2.0","describe":"d",)"
                     R"("getticketaddres":0,"getvefcodeaddres":0,"useproaddres":)" +
                     inside +
                     R"(,"banproaddres":0,"unitproaddres":0,"setproaddres":0,"friendmsaddres":0,)"
                     R"("groupmsaddres":0,"ChannelFunc":0,"eventmsaddres":0,"PmDealFunc":0,)"
                     R"("data":{"needapilist":{"输出日志":{"desc":"logs"}}}})";
  if (!from.empty()) text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(Registration, ProblemsAreNamed) {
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
    ASSERT_EQ(r.problems.size(), c.problems.size()) << c.text;
    for (std::size_t i = 0; i < c.problems.size(); ++i)
      EXPECT_EQ(r.problems[i].find(c.problems[i]), 0u) << r.problems[i];
  }
  const auto r = ReadRegistration(Registration().c_str(), self);
  EXPECT_EQ(r.name, "Demo");
  EXPECT_EQ(r.version, "2.0");
  EXPECT_EQ(r.Address("useproaddres"), reinterpret_cast<std::uintptr_t>(&ScenarioProblem));
  EXPECT_EQ(r.Address("friendmsaddres"), 0u);
  EXPECT_EQ(r.permissions, std::vector<std::string>{"输出日志"});
  const auto unknown = ReadRegistration(
      Registration("\"输出日志\":{\"desc\":\"logs\"}", "\"no such op\":{\"desc\":\"x\"}").c_str(),
      self);
  EXPECT_EQ(unknown.problems, std::vector<std::string>{});
  EXPECT_EQ(unknown.notes, std::vector<std::string>{
                               "permissions for operations this host does not offer: no such op"});
  EXPECT_EQ(ReadRegistration(nullptr, self).problems,
            std::vector<std::string>{"\"初始化\" returned no text"});
}

}  // namespace
}  // namespace kestrave::hostsim
