// The host's downloads against a real HTTP server on 127.0.0.1 (serve-files gives its address
// in HOSTSIM_SERVER and serves files/), and the simulated operations a plug-in reaches through
// its API table.
#include "tools/hostsim/download.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostapi/host_api.h"
#include "tools/hostsim/sha256.h"
#include "tools/hostsim/simulation.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// Digest of the served plan.txt; if that file changes, this and the size of 36 expected below must
// change too.
constexpr const char* kPlanSha256 =
    "924642811575cb7319510d5b8937d5de173c143a92e494c26059927f0128eae4";

std::string Server() {
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  const char* server = std::getenv("HOSTSIM_SERVER");
  return server ? server : "";
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(GbkToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in the folder of `path`.
std::vector<std::string> NamesBeside(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = GbkToWide(path.substr(0, path.rfind('\\') + 1)) + L"*";
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(WideToGbk(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string Repeated(const std::string& character, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += character;
  return out;
}

class Downloading : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a server.
    ASSERT_FALSE(Server().empty()) << "run under tools/hostsim/serve-files";
    folder_ = host_.DataDirectory();
  }
  std::string Url(const char* file) const { return Server() + file; }

  Host host_;
  // File names are appended directly, so the directory has to end in a separator.
  std::string folder_;
};

TEST_F(Downloading, FilesArriveWholeOrNotAtAll) {
  struct Case {
    std::string url;
    std::string name;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {Url("/plan.txt"), "新的\\子目录\\plan.txt", true, ""},
      // 255 bytes of UTF-8, all a name may have under Wine: "<name>.part" would not fit.
      {Url("/plan.txt"), "长\\ab" + Repeated("长", 83) + ".txt", true, ""},
      {Url("/missing.txt"), "缺\\missing.txt", false, "HTTP status 404"},
      {"ftp://127.0.0.1/plan.txt", "ftp\\ftp.txt", false, "not an http or https address"},
      {"http://127.0.0.1:1/plan.txt", "closed\\closed.txt", false, "connecting failed"},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + c.name;
    const DownloadResult r = Download(c.url, path);
    EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    // No partial file is left beside it.
    EXPECT_EQ(NamesBeside(path),
              c.ok ? std::vector<std::string>{c.name.substr(c.name.rfind('\\') + 1)}
                   : std::vector<std::string>{})
        << c.name;
    const auto digest = DigestFile(GbkToWide(path));
    EXPECT_EQ(digest.has_value(), c.ok) << c.name;
    if (digest) {
      EXPECT_EQ(digest->sha256, kPlanSha256);
    }
  }
}

TEST_F(Downloading, AFailedDownloadKeepsTheEarlierFile) {
  const std::string path = folder_ + "kept.txt";
  ASSERT_TRUE(Download(Url("/plan.txt"), path).ok);
  EXPECT_FALSE(Download(Url("/missing.txt"), path).ok);
  // The second download failed with the same target path, so the 36 bytes must still be those of
  // the first.
  const auto digest = DigestFile(GbkToWide(path));
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->size, 36u);
}

std::atomic<int> callbacks{0};
// -1 means that no callback has run yet; both variables are atomic because the callback may run on
// another thread.
std::atomic<int> callbackOk{-1};
void __stdcall Downloaded(const char* path, std::int32_t ok) {
  // The result is stored before the count rises, so whoever sees the new count also sees its
  // result.
  callbackOk = ok && Exists(path) ? 1 : 0;
  ++callbacks;
}

// The plug-in's side of the table: its own wrappers call the simulated operations.
class SimulatedHost : public Downloading {
 protected:
  void SetUp() override {
    // A fatal failure inside this call only leaves the base SetUp; the lines below still run, and
    // then the test body is skipped.
    Downloading::SetUp();
    api_.SetKeyAndTable("key", host_.ApiTable().c_str());
    simulation_.SetKey("key");
  }
  Reporter report_{false};
  // Built from host_ and report_, so it must be declared after report_; it is then also destroyed
  // before both.
  Simulation simulation_{host_, report_};
  HostApi api_;
};

TEST_F(SimulatedHost, DownloadAddressesOfKnownFiles) {
  simulation_.AddFile("/f1", Url("/plan.txt"));
  // The quote in this address must come back escaped, or the JSON answer would end its string
  // early.
  simulation_.AddFile("g1", "http://example.test/a\"b");
  EXPECT_EQ(api_.GetFriendFileDownloadUrl(1, "/f1", "plan.txt"),
            "{\"downloadurl\":\"" + Url("/plan.txt") + "\"}");
  EXPECT_EQ(api_.GetGroupFileDownloadUrl(1, 2, "g1", "a.txt"),
            R"({"downloadurl":"http://example.test/a\"b"})");
  EXPECT_EQ(api_.GetFriendFileDownloadUrl(1, "/unknown", "x.txt"), "{}");
}

TEST_F(SimulatedHost, DownloadCallsTheCallbackWhenDone) {
  // The counter is global and would otherwise carry over when the test is repeated in one process.
  callbacks = 0;
  const std::string path = folder_ + "called back.txt";
  EXPECT_EQ(api_.SetFileDownload(Url("/plan.txt"), path, &Downloaded), 1);
  simulation_.WaitForDownloads();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(callbackOk, 1);

  // The call returns 1 even though this download fails: the outcome arrives only through the
  // callback, as 0.
  EXPECT_EQ(api_.SetFileDownload(Url("/missing.txt"), folder_ + "none.txt", &Downloaded), 1);
  simulation_.WaitForDownloads();
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(callbackOk, 0);
}

TEST_F(SimulatedHost, SentMessagesAreKept) {
  api_.SendFriendMessage(10001, 20002, "你好");
  api_.SendGroupMessage(10001, 30003, "大家好");
  // Messages come back in sending order, friend and group together, with the group flag telling
  // them apart.
  const auto sent = simulation_.Messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].group);
  EXPECT_EQ(sent[0].target, 20002);
  EXPECT_EQ(sent[0].text, "你好");
  EXPECT_TRUE(sent[1].group);
  EXPECT_EQ(sent[1].robot, 10001);
  EXPECT_EQ(sent[1].target, 30003);
}

}  // namespace
}  // namespace kestrave::hostsim
