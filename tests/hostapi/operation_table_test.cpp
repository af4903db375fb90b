// The generated operation table against the catalogue as test data: every slot once, in slot
// order, each with the words, optional arguments, record kind and result of its signature.
#include "hostapi/operation_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_data.h"

namespace kestrave {
namespace {

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + separator.size();
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line : Split(text, "\n"))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// What a catalogue line says of one operation.
struct Signature {
  std::vector<HostWord> words;
  std::uint32_t optional = 0;
  std::string record;
  HostResult result = HostResult::None;
};

HostWord WordOf(std::string_view word, std::string& record) {
  static const std::map<std::string_view, HostWord> kPlain = {
      {"i32", HostWord::I32},           {"i64", HostWord::I64},
      {"bool", HostWord::Bool},         {"f64", HostWord::F64},
      {"text", HostWord::Text},         {"bytes", HostWord::Bytes},
      {"callback", HostWord::Callback}, {"&i32", HostWord::RefI32},
      {"&i64", HostWord::RefI64},       {"&text", HostWord::RefText},
      {"&bytes", HostWord::RefBytes},   {"&i64[]", HostWord::RefI64Array},
  };
  if (auto it = kPlain.find(word); it != kPlain.end()) return it->second;
  const bool array = word.ends_with("[]");
  record = word.substr(1, word.size() - 1 - (array ? 2 : 0));
  return array ? HostWord::RefRecordArray : HostWord::RefRecord;
}

HostResult ResultOf(std::string_view word) {
  static const std::map<std::string_view, HostResult> kResults = {{"none", HostResult::None},
                                                                  {"text", HostResult::Text},
                                                                  {"i32", HostResult::I32},
                                                                  {"i64", HostResult::I64},
                                                                  {"bool", HostResult::Bool}};
  return kResults.at(word);
}

Signature Parse(std::string_view args, std::string_view result) {
  Signature s;
  s.result = ResultOf(result);
  if (args == "none") return s;
  for (std::string_view word : Split(args, ", ")) {
    if (word.starts_with('[')) {
      s.optional |= 1u << s.words.size();
      word = word.substr(1, word.size() - 2);
    }
    s.words.push_back(WordOf(word, s.record));
  }
  return s;
}

TEST(OperationTable, SlotsInOrderEachOnce) {
  const std::vector<std::string_view> slots = Lines(testdata::kSlotOrder);
  ASSERT_EQ(slots.size(), 397u);
  // The log operation comes first, then the wrappers.
  ASSERT_EQ(kHostOperationCount, slots.size() + 1);
  EXPECT_EQ(kHostOperations[0].apiName, "输出日志");
  for (std::size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(kHostOperations[i + 1].apiName, slots[i]) << "slot " << i;
}

TEST(OperationTable, EveryOperationHasItsSignature) {
  std::map<std::string_view, int> seen;
  for (std::string_view line : Lines(testdata::kSignatures)) {
    const std::vector<std::string_view> cells = Split(line, " | ");
    ASSERT_EQ(cells.size(), 3u) << line;
    const Signature expected = Parse(cells[0], cells[1]);
    for (std::string_view name : Split(cells[2], ", ")) {
      ++seen[name];
      const HostOperationInfo* op = FindHostOperation(name);
      ASSERT_NE(op, nullptr) << name;
      EXPECT_EQ(std::vector<HostWord>(op->words.begin(), op->words.end()), expected.words) << name;
      EXPECT_EQ(op->optionalWords, expected.optional) << name;
      EXPECT_EQ(op->record, expected.record) << name;
      EXPECT_EQ(op->result, expected.result) << name;
      EXPECT_TRUE(op->callsHost) << name;
    }
  }
  // The voice conversions are the plug-in's own: no host operation, no signature.
  const std::set<std::string_view> own = {"silk解码", "silk编码", "amr编码"};
  for (const HostOperationInfo& op : kHostOperations) {
    if (op.apiName == "输出日志") continue;
    const bool isOwn = own.contains(op.apiName);
    EXPECT_EQ(seen[op.apiName], isOwn ? 0 : 1) << op.apiName;
    EXPECT_EQ(op.callsHost, !isOwn) << op.apiName;
  }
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
