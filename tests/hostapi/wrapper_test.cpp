// Every generated wrapper called through the host simulator, which records the raw stack words
// it receives: the words must be those of the catalogue's signature, in the host's order, with
// the left-out forms and the stand-ins of the operations that substitute values.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "hostapi/host_api.h"
#include "tools/hostsim/host.h"
#include "wrapper_samples.h"

namespace kestrave {
namespace {

using namespace wrappertest;

// Words whose host value is not the caller's sample: substitutes for left-out arguments, and
// temporaries of the wrapper's that the host receives in place of the caller's variable. They
// are checked as the host decodes them.
struct Substitute {
  std::string_view name;
  bool leftOutOnly;
  std::size_t word;
  std::string_view decoded;
};
const Substitute kSubstitutes[] = {
    {"群权限_设置群查找方式", true, 2, "1"},
    {"置群内消息通知", true, 3, "2"},
    {"重载自身", true, 0, "empty"},
    {"取收款链接", true, 1, "5000000"},
    {"创建子频道", true, 4, "2"},
    {"创建子频道", true, 5, "1"},
    {"取私信频道Id", false, 3, "&(null)"},
    {"取私信频道Id", false, 4, "&(null)"},
    {"QQ列表_二维码登录_拉取二维码", false, 1, "&bytes(0)"},
};

const Substitute* SubstituteFor(std::string_view name, bool leftOut, std::size_t word) {
  for (const Substitute& s : kSubstitutes)
    if (s.name == name && s.word == word && (leftOut || !s.leftOutOnly)) return &s;
  return nullptr;
}

// What a left-out argument of each by-reference word looks like to the host: a zeroed
// temporary.
std::string_view ZeroedVariable(HostWord w) {
  switch (w) {
    case HostWord::RefI32:
    case HostWord::RefI64:
      return "&0";
    case HostWord::RefText:
      return "&(null)";
    case HostWord::RefBytes:
      return "&bytes(0)";
    case HostWord::RefI64Array:
      return "&[]";
    default:
      return "&record";
  }
}

std::vector<std::uint32_t> Split64(std::uint64_t v) {
  return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
}

// The raw words the host should receive for word j given as the sample.
std::vector<std::uint32_t> GivenWords(HostWord w, std::size_t j, std::uint32_t address) {
  switch (w) {
    case HostWord::I32:
      return {static_cast<std::uint32_t>(SampleI32(j))};
    case HostWord::Bool:
      return {1};
    case HostWord::I64:
      return Split64(static_cast<std::uint64_t>(SampleI64(j)));
    case HostWord::F64: {
      const double v = SampleF64(j);
      std::uint64_t bits;
      std::memcpy(&bits, &v, 8);
      return Split64(bits);
    }
    case HostWord::Callback:
      return {AddressWord(reinterpret_cast<const void*>(&SampleCallback))};
    case HostWord::Bytes:
      return {address, kSampleBytes};
    default:
      return {address};
  }
}

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override { api.SetKeyAndTable("wrapper-key", host.ApiTable().c_str()); }

  // Checks the one recorded call of `name` against its signature.
  void ExpectReceived(std::string_view name, const testdata::Signature& sig, bool leftOut,
                      const std::vector<std::uint32_t>& addresses) {
    const auto words = host.WordsOf(std::string(name));
    const auto calls = host.CallsOf(std::string(name));
    ASSERT_EQ(words.size(), 1u) << name;
    const std::vector<std::uint32_t>& raw = words[0];
    const std::vector<std::string>& decoded = calls[0].args;
    ASSERT_EQ(raw[0], AddressWord(api.pluginKey().c_str())) << name << ": the key comes first";
    std::size_t at = 1;
    for (std::size_t j = 0; j < sig.words.size(); ++j) {
      const HostWord w = sig.words[j];
      const bool omitted = leftOut && (sig.optional >> j & 1);
      const std::size_t width = StackWordsOf(w);
      const std::vector<std::uint32_t> got(raw.begin() + at, raw.begin() + at + width);
      at += width;
      if (const Substitute* s = SubstituteFor(name, leftOut, j)) {
        EXPECT_EQ(decoded[j], s->decoded) << name << " word " << j;
      } else if (!omitted) {
        EXPECT_EQ(got, GivenWords(w, j, addresses[j])) << name << " word " << j;
      } else if (w == HostWord::Text) {
        EXPECT_EQ(decoded[j], "") << name << " word " << j;
      } else if (w >= HostWord::RefI32) {
        EXPECT_NE(got[0], 0u) << name << " word " << j;
        EXPECT_EQ(decoded[j], ZeroedVariable(w)) << name << " word " << j;
      } else {
        EXPECT_EQ(got, std::vector<std::uint32_t>(width, 0u)) << name << " word " << j;
      }
    }
  }

  hostsim::Host host;
  HostApi api;
};

TEST_F(Wrappers, EveryWrapperHandsTheHostItsSignature) {
  const testdata::Catalogue catalogue = testdata::ReadSignatures();
  std::size_t checked = 0;
  const std::span<const Wrapper> parts[] = {WrapperTable<0>(), WrapperTable<1>(), WrapperTable<2>(),
                                            WrapperTable<3>()};
  static_assert(std::size(parts) == kWrapperParts);
  std::vector<Wrapper> wrappers;
  for (std::span<const Wrapper> part : parts)
    for (const Wrapper& w : part)
      if (w.allGiven) wrappers.push_back(w);
  for (const Wrapper& w : wrappers) {
    auto sig = catalogue.signatures.find(std::string(w.name));
    if (sig == catalogue.signatures.end()) continue;  // the log operation: tested on its own
    for (bool leftOut : {false, true}) {
      host.ClearCalls();
      const auto addresses = leftOut ? w.optionalLeftOut(api) : w.allGiven(api);
      ExpectReceived(w.name, sig->second, leftOut, addresses);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 383u);
}

// Operations that substitute or reorder, with the arguments as the host decodes them.
struct Case {
  std::string_view name;
  void (*call)(const HostApi&);
  std::vector<std::string> args;
};

const Case kCases[] = {
    {"群权限_设置群发言频率",
     [](const HostApi& a) { a.SetGroupPermissionMessageRate(1, 2, -5); },
     {"1", "2", "0"}},
    {"群权限_设置群发言频率",
     [](const HostApi& a) { a.SetGroupPermissionMessageRate(1, 2, 0); },
     {"1", "2", "0"}},
    {"群权限_设置群发言频率",
     [](const HostApi& a) { a.SetGroupPermissionMessageRate(1, 2, 7); },
     {"1", "2", "7"}},
    {"群权限_设置群查找方式",
     [](const HostApi& a) { a.SetGroupPermissionSearchMode(1, 2, 3); },
     {"1", "2", "1"}},
    {"群权限_设置群查找方式",
     [](const HostApi& a) { a.SetGroupPermissionSearchMode(1, 2, -1); },
     {"1", "2", "1"}},
    {"群权限_设置群查找方式",
     [](const HostApi& a) { a.SetGroupPermissionSearchMode(1, 2, 0); },
     {"1", "2", "0"}},
    {"群权限_设置群查找方式",
     [](const HostApi& a) { a.SetGroupPermissionSearchMode(1, 2, 2); },
     {"1", "2", "2"}},
    {"置群内消息通知",
     [](const HostApi& a) { a.SetGroupMessageNotification(1, 2, 3, -1); },
     {"1", "2", "3", "2"}},
    {"置群内消息通知",
     [](const HostApi& a) { a.SetGroupMessageNotification(1, 2, 3, 3); },
     {"1", "2", "3", "2"}},
    {"置群内消息通知",
     [](const HostApi& a) { a.SetGroupMessageNotification(1, 2, 3, 0); },
     {"1", "2", "3", "0"}},
    {"置群内消息通知",
     [](const HostApi& a) { a.SetGroupMessageNotification(1, 2, 3, 1); },
     {"1", "2", "3", "1"}},
    {"重载自身", [](const HostApi& a) { a.ReloadSelf(""); }, {""}},
    {"重载自身", [](const HostApi& a) { a.ReloadSelf("x"); }, {"x"}},
    {"取收款链接", [](const HostApi& a) { a.GetPaymentLink(1, 0, "t"); }, {"1", "5000000", "t"}},
    {"取收款链接", [](const HostApi& a) { a.GetPaymentLink(1, -1, "t"); }, {"1", "5000000", "t"}},
    {"取收款链接", [](const HostApi& a) { a.GetPaymentLink(1, 1, "t"); }, {"1", "1", "t"}},
    // An optional argument may also be left out as std::nullopt or an empty std::optional.
    {"取收款链接",
     [](const HostApi& a) { a.GetPaymentLink(1, std::nullopt, "t"); },
     {"1", "5000000", "t"}},
    {"取收款链接",
     [](const HostApi& a) { a.GetPaymentLink(1, std::optional<std::int32_t>(), "t"); },
     {"1", "5000000", "t"}},
    {"取收款链接",
     [](const HostApi& a) { a.GetPaymentLink(1, std::optional<int>(3), "t"); },
     {"1", "3", "t"}},
    {"置文件下载", [](const HostApi& a) { a.SetFileDownload("u", "p"); }, {"u", "p", "0", "", "0"}},
    {"创建子频道",
     [](const HostApi& a) {
       a.CreateChannel(1, 2, "n", "d", 0, omit, 5, omit, omit, omit, omit, 8, 9);
     },
     {"1", "2", "n", "d", "0", "1", "5", "0", "0", "&[]", "&[]", "8", "9"}},
    // The byte array is the caller's fifth argument and the host's last.
    {"发送群公告",
     [](const HostApi& a) {
       const std::string picture = "png";
       a.SendGroupAnnouncement(1, 2, "t", "c", picture, "p", true, false, true, false, true);
     },
     {"1", "2", "t", "c", "p", "1", "0", "1", "0", "1", "bytes(3)"}},
    {"发送群公告",
     [](const HostApi& a) { a.SendGroupAnnouncement(1, 2, "t", "c"); },
     {"1", "2", "t", "c", "", "0", "0", "0", "0", "0", "bytes(0)"}},
    // The host takes the text before the second and third i64, and the caller's first optional
    // value last.
    {"上传频道文件",
     [](const HostApi& a) { a.UploadChannelFile(1, 2, 3, "f", 7, 8, 9); },
     {"1", "f", "2", "3", "8", "9", "7"}},
    {"上传频道文件",
     [](const HostApi& a) { a.UploadChannelFile(1, 2, 3, "f", 7); },
     {"1", "f", "2", "3", "0", "0", "7"}},
    // A nullptr variable counts as left out: the host still gets a zeroed variable.
    {"发送好友消息",
     [](const HostApi& a) { a.SendFriendMessage(1, 2, "m", nullptr, nullptr); },
     {"1", "2", "m", "&0", "&0"}},
};

TEST_F(Wrappers, SubstitutesAndReorderings) {
  for (const Case& c : kCases) {
    host.ClearCalls();
    c.call(api);
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].op, c.name);
    EXPECT_EQ(calls[0].args, c.args) << c.name;
  }
}

TEST_F(Wrappers, NoBytesGoAsNullAddressAndZeroCount) {
  const std::uint8_t none[1] = {};
  api.UploadGroupAvatar(1, 2, BytesArg(none, 0));
  api.UploadVoiceRedPacketMatchVoice(1, 2, std::string());
  for (const char* name : {"上传群头像", "上传群聊语音红包匹配语音"}) {
    const auto words = host.WordsOf(name);
    ASSERT_EQ(words.size(), 1u) << name;
    EXPECT_EQ(words[0][5], 0u) << name << ": address";
    EXPECT_EQ(words[0][6], 0u) << name << ": count";
  }
}

}  // namespace
}  // namespace kestrave
