// Kestrave.dll seen from outside, as the host sees it: loaded, registered and driven through
// its exports by the test host.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "plugin/plugin_info.h"
#include "test_host.h"

namespace kestrave {
namespace {

using testhost::HostCall;
using testhost::TestHost;

class Exports : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls into a library that is
  // not loaded.
  void SetUp() override { ASSERT_TRUE(host.Load()); }
  TestHost host;
};

// The names in the library's export directory.
std::set<std::string> ExportNames(HMODULE module) {
  // A module handle is the address at which the image is mapped. The offsets in its headers are
  // relative to that address, so each one is added to `base`.
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  // An array of offsets, one for each name, and each leads to a zero-terminated text.
  const auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
  std::set<std::string> out;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i)
    out.insert(reinterpret_cast<const char*>(base + names[i]));
  // A function exported by number alone would raise the first count above the second and would not
  // appear in the set.
  EXPECT_EQ(dir->NumberOfFunctions, dir->NumberOfNames);
  return out;
}

// Names are compared byte for byte, so a decorated name such as "_AppStart@0" would fail here.
// Comparing whole sets catches a missing export as well as an extra one.
TEST_F(Exports, TwelveNamesAndNothingElse) {
  const std::set<std::string> expected = {"初始化",           "_AppStart",     "_AppEnd",
                                          "_AppUnload",       "_ControlPanel", "_OnPrivate",
                                          "_OnGroup",         "_OnGuildPush",  "_OnEvent",
                                          "_OnPluginMessage", "_GetTicket",    "_GetPhoneVefCode"};
  EXPECT_EQ(ExportNames(host.module()), expected);
}

// The address as the registration text writes it, a signed 32-bit decimal: 0x90000000 becomes
// -1879048192.
std::string Address(const TestHost& host, const char* name) {
  return std::to_string(
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(host.Export(name))));
}

TEST_F(Exports, RegistrationText) {
  const std::string json = host.Initialize();
  // The addresses are looked up in the loaded library because they can change from one load to the
  // next. Inside the raw strings "\r\n" is four characters, the JSON escapes and not real line
  // breaks, which agrees with the check for '\n' below.
  const std::string head =
      R"({"sdkv":"5.1.7","appname":"Kestrave","author":"Kestrave 开发组","appv":"1.1",)"
      R"("describe":"插件简介\r\n两种模式：\r\n1、通过群聊上传\r\n2、通过私聊机器人上传\r\n售后群：735189264",)"
      R"("getticketaddres":0,"getvefcodeaddres":0,"useproaddres":)" +
      Address(host, "_AppStart") + R"(,"banproaddres":)" + Address(host, "_AppEnd") +
      R"(,"unitproaddres":)" + Address(host, "_AppUnload") + R"(,"setproaddres":)" +
      Address(host, "_ControlPanel") + R"(,"friendmsaddres":)" + Address(host, "_OnPrivate") +
      R"(,"groupmsaddres":)" + Address(host, "_OnGroup") + R"(,"ChannelFunc":)" +
      Address(host, "_OnGuildPush") + R"(,"eventmsaddres":)" + Address(host, "_OnEvent") +
      R"(,"PmDealFunc":0,"data":{"needapilist":{)";
  // Must stop the test on a mismatch, because substr(head.size()) throws when the text is shorter
  // than the head.
  ASSERT_TRUE(json.starts_with(head)) << json.substr(0, 600);

  // The permission members: the single request, the pair, then all names in index order.
  std::string members = R"("输出日志":{"desc":"这是申请单个权限的例子"},)"
                        R"("设置位置共享":{"desc":"这是申请多个权限的例子"},)"
                        R"("上报当前位置":{"desc":"这是申请多个权限的例子"})";
  // Each name brings its own leading comma, so `members` starts with the three fixed entries and
  // ends without a comma.
  for (const char* name : PermissionNames()) {
    members += std::string(",\"") + name + R"(":{"desc":"这是申请所有权限的例子"})";
  }
  // The three braces close "needapilist", "data" and the whole object.
  EXPECT_EQ(json.substr(head.size()), members + "}}}");
  // Starts behind the head, since the author's name there contains a space.
  EXPECT_EQ(json.find(' ', head.size()), std::string::npos);
  EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST_F(Exports, InitializeAgainAndWithNulls) {
  const char* first = host.Initialize();
  // Copied before the second call, so the comparison holds even if that call reuses the memory
  // behind `first`.
  const std::string firstText = first;
  const char* second = host.Initialize(nullptr, nullptr);
  EXPECT_EQ(std::string(second), firstText);
  // With an empty table no host operation can be called.
  host.ClearCalls();
  EXPECT_EQ(host.AppStart(), 0);
  EXPECT_TRUE(host.Calls().empty());
}

// Then it logs where files will go (the transfer's tests check the line itself).
TEST_F(Exports, AppStartAsksForTheDataDirectory) {
  host.Initialize(host.ApiTable().c_str(), "key-9");
  host.ClearCalls();
  EXPECT_EQ(host.AppStart(), 0);
  const std::vector<HostCall> calls = host.Calls();
  // Stops the test before the two calls are indexed.
  ASSERT_EQ(calls.size(), 2u);
  // The order matters: the directory is asked for first, with the key given to Initialize, and
  // only then is the path logged.
  EXPECT_EQ(calls[0], (HostCall{"取插件数据目录", "key-9", {}}));
  EXPECT_EQ(calls[1].op, "输出日志");
  EXPECT_TRUE(calls[1].args[0].starts_with("文件保存目录：")) << calls[1].args[0];
  EXPECT_EQ(host.AppEnd(), 0);
  EXPECT_EQ(host.AppUnload(), 0);
  EXPECT_EQ(host.ControlPanel(), 0);
  // Starting again after the end and the unload must work as well.
  EXPECT_EQ(host.AppStart(), 0);
  EXPECT_EQ(host.AppUnload(), 0);  // closes the settings window
}

// Host records sit in read-only memory: a write to one faults.
class SealedRecord {
 public:
  // The record is copied into a page of its own, because protection applies to whole pages; N may
  // be at most 4096. Pointers inside the record are copied as they are, so the texts they lead to
  // must outlive this object.
  template <std::size_t N>
  explicit SealedRecord(const testhost::HostRecord<N>& r)
      : page_(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE)) {
    std::memcpy(page_, r.bytes, N);
    // VirtualProtect fails without a place for the previous protection, even though the value is
    // not used here.
    DWORD old;
    VirtualProtect(page_, 4096, PAGE_READONLY, &old);
  }
  // MEM_RELEASE requires a size of 0 and frees the whole region.
  ~SealedRecord() { VirtualFree(page_, 0, MEM_RELEASE); }
  const void* get() const { return page_; }

 private:
  void* page_;
};

TEST_F(Exports, EventsBeforeAppStartDoNothing) {
  host.Initialize();
  host.ClearCalls();
  // A file message and not a blank text, so the absence of host calls cannot be put down to an
  // empty message.
  const char* text = "[file,fileId=/a,fileName=x.txt,fileSize=1]";
  const SealedRecord priv(testhost::PrivateMessage(1, 2, text));
  const SealedRecord group(testhost::GroupMessage(2, 3, text));
  const SealedRecord empty(testhost::HostRecord<168>{});
  EXPECT_EQ(host.OnPrivate(priv.get()), 0);
  EXPECT_EQ(host.OnGroup(group.get()), 0);
  EXPECT_EQ(host.OnGuildPush(empty.get()), 0);
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(Exports, FrameworkEventsOfEveryType) {
  host.Initialize();
  // Includes zero, a negative number and the largest 32-bit value, so an unknown type must be
  // accepted quietly.
  for (const std::int32_t type : {0, 1, -1, 2147483647, 12345}) {
    testhost::HostRecord<68> r;
    // The type is a signed 32-bit number at offset 60 of the 68-byte record.
    r.SetI32(60, type);
    const SealedRecord sealed(r);
    EXPECT_EQ(host.OnEvent(sealed.get()), 0) << type;
  }
}

TEST_F(Exports, PluginMessageReturnsACopyOfItsFourthText) {
  host.Initialize();
  const char* reply = "回复";
  testhost::HostRecord<16> r;
  r.SetPointer(0, "other.dll");
  // Pointers are four bytes wide in this record, so offset 12 is the fourth one, counting from
  // offset 0.
  r.SetPointer(12, reply);
  const SealedRecord sealed(r);
  const char* answer = host.OnPluginMessage(sealed.get());
  ASSERT_NE(answer, nullptr);
  // Compares addresses, not text: the answer must not be the pointer from the record.
  EXPECT_NE(answer, reply);
  EXPECT_STREQ(answer, "回复");

  // A record of zeros has a null fourth text, and the answer is then null and not an empty text.
  const SealedRecord none(testhost::HostRecord<16>{});
  EXPECT_EQ(host.OnPluginMessage(none.get()), nullptr);
}

TEST_F(Exports, TicketAndVerifyCodeAreEmptyTexts) {
  // Both are called without Initialize, and one with a null text, and must still return a text
  // that is not null.
  for (const char* t : {host.GetTicket(1, 2, "x"), host.GetPhoneVefCode(0, 0, nullptr)}) {
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");
  }
}

}  // namespace
}  // namespace kestrave
