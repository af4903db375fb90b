// The generated operation table against the catalogue as test data: every slot once, in slot
// order, each with the words, optional arguments, record kind and result of its signature.
#include "hostapi/operation_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "catalogue_data.h"

namespace kestrave {
namespace {

TEST(OperationTable, SlotsInOrderEachOnce) {
  const std::vector<std::string_view> slots = testdata::Lines(testdata::kSlotOrder);
  ASSERT_EQ(slots.size(), 397u);
  // The log operation comes first, then the wrappers.
  ASSERT_EQ(kHostOperationCount, slots.size() + 1);
  EXPECT_EQ(kHostOperations[0].apiName, "输出日志");
  for (std::size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(kHostOperations[i + 1].apiName, slots[i]) << "slot " << i;
}

TEST(OperationTable, EveryOperationHasItsSignature) {
  const testdata::Catalogue catalogue = testdata::ReadSignatures();
  // The voice conversions are the plug-in's own: no host operation, no signature.
  const std::set<std::string_view> own = {"silk解码", "silk编码", "amr编码"};
  for (const HostOperationInfo& op : kHostOperations) {
    if (op.apiName == "输出日志") continue;
    const std::string name(op.apiName);
    const bool isOwn = own.contains(op.apiName);
    EXPECT_EQ(op.callsHost, !isOwn) << name;
    auto count = catalogue.occurrences.find(name);
    EXPECT_EQ(count == catalogue.occurrences.end() ? 0 : count->second, isOwn ? 0 : 1) << name;
    if (isOwn || count == catalogue.occurrences.end()) continue;
    const testdata::Signature& expected = catalogue.signatures.at(name);
    EXPECT_EQ(std::vector<HostWord>(op.words.begin(), op.words.end()), expected.words) << name;
    EXPECT_EQ(op.optionalWords, expected.optional) << name;
    EXPECT_EQ(op.record, expected.record) << name;
    EXPECT_EQ(op.result, expected.result) << name;
  }
  for (const auto& [name, count] : catalogue.occurrences)
    EXPECT_NE(FindHostOperation(name), nullptr) << name;
}

TEST(OperationTable, StackWordsCountTheKeyAndWideWords) {
  struct Case {
    std::string_view name;
    std::uint32_t words;
  } const kCases[] = {
      {"取插件数据目录", 1},  // the key alone
      {"发送好友消息", 8},    // key, 2 + 2, text, two addresses
      {"设置位置共享", 10},   // key, i64 i64 f64 f64 (2 each), bool
      {"上传群头像", 7},      // key, i64 i64, bytes as address and count
  };
  for (const Case& c : kCases) {
    const HostOperationInfo* op = FindHostOperation(c.name);
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_EQ(StackWordCount(*op), c.words) << c.name;
  }
  EXPECT_EQ(FindHostOperation("没有这个操作"), nullptr);
}

}  // namespace
}  // namespace kestrave
