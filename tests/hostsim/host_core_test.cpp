// The host's side of a call: every operation's entry removes exactly its arguments from the
// stack, every argument word is decoded as the host receives it, and answers come back as
// the operation's result kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/hostsim/decode.h"
#include "tools/hostsim/host.h"

extern "C" std::uint32_t MeasureCall(std::uint32_t address, const std::uint32_t* words,
                                     std::uint32_t count, std::uint64_t* result);

namespace kestrave::hostsim {
namespace {

std::uint32_t Word(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The stack words of an operation with every argument zero (null texts and variables).
std::vector<std::uint32_t> ZeroWords(const HostOperationInfo& op, const char* key) {
  std::vector<std::uint32_t> words{Word(key)};
  for (HostWord w : op.words) {
    const bool two = w == HostWord::I64 || w == HostWord::F64 || w == HostWord::Bytes;
    words.insert(words.end(), two ? 2 : 1, 0u);
  }
  return words;
}

TEST(HostCore, EveryOperationTakesItsArgumentsOffTheStack) {
  Host host;
  for (std::size_t i = 0; i < kHostOperationCount; ++i) {
    const HostOperationInfo& op = kHostOperations[i];
    if (!op.callsHost) continue;
    host.ClearCalls();
    const auto words = ZeroWords(op, "k");
    std::uint64_t result = 0;
    const std::uint32_t popped =
        MeasureCall(Host::OperationAddress(i), words.data(), words.size(), &result);
    EXPECT_EQ(popped, 4 * words.size()) << op.apiName;
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 1u) << op.apiName;
    EXPECT_EQ(calls[0].op, op.apiName);
    EXPECT_EQ(calls[0].key, "k");
    EXPECT_EQ(calls[0].args.size(), op.words.size()) << op.apiName;
  }
}

TEST(HostCore, ApiTableNamesEveryHostOperation) {
  Host host;
  const std::string table = host.ApiTable();
  for (std::size_t i = 0; i < kHostOperationCount; ++i) {
    std::string member = "\"";
    member += kHostOperations[i].apiName;
    member += "\":";
    member += std::to_string(Host::OperationAddress(i));
    EXPECT_EQ(table.find(member) != std::string::npos, kHostOperations[i].callsHost) << member;
  }
}

TEST(HostCore, ArgumentWordsDecoded) {
  const std::int32_t i32 = 42;
  const std::int64_t i64 = -9000000000;
  const char* text = "文字";
  const unsigned char bytesBlock[] = {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
  const void* bytesVar = bytesBlock;
  alignas(8) unsigned char arrayBlock[24] = {1, 0, 0, 0, 2, 0, 0, 0};
  const std::int64_t elements[] = {5, -6};
  std::memcpy(arrayBlock + 8, elements, sizeof elements);
  const void* arrayVar = arrayBlock;
  const double f64 = 2.5;
  std::uint32_t f64Words[2];
  std::memcpy(f64Words, &f64, 8);

  struct Case {
    HostWord word;
    std::vector<std::uint32_t> stack;
    std::string expected;
  };
  const Case cases[] = {
      {HostWord::I32, {0xFFFFFFF9u}, "-7"},
      {HostWord::I64, {0x00000002u, 0x00000001u}, "4294967298"},
      {HostWord::Bool, {1}, "1"},
      {HostWord::F64, {f64Words[0], f64Words[1]}, "2.5"},
      {HostWord::Text, {Word(text)}, "文字"},
      {HostWord::Text, {0}, "(null)"},
      {HostWord::Bytes, {Word(bytesBlock), 3}, "bytes(3)"},
      {HostWord::Callback, {0x00401000u}, "4198400"},
      {HostWord::RefI32, {Word(&i32)}, "&42"},
      {HostWord::RefI32, {0}, "null"},
      {HostWord::RefI64, {Word(&i64)}, "&-9000000000"},
      {HostWord::RefText, {Word(&text)}, "&文字"},
      {HostWord::RefBytes, {Word(&bytesVar)}, "&bytes(2)"},
      {HostWord::RefI64Array, {Word(&arrayVar)}, "&[5,-6]"},
      {HostWord::RefRecord, {Word(&i64)}, "&record"},
  };
  for (const Case& c : cases) {
    const HostWord words[] = {c.word, HostWord::I32};
    const HostOperationInfo op{"op", "Op", HostResult::None, words, true, "test", true, 0, {}};
    auto stack = c.stack;
    stack.push_back(77);  // the next argument is read after the right number of words
    EXPECT_EQ(DecodeArgs(op, stack.data()), (std::vector<std::string>{c.expected, "77"}))
        << c.expected;
  }
}

TEST(HostCore, AnswersBecomeTheResultKind) {
  EXPECT_EQ(ResultValue(HostResult::I64, "-5"), static_cast<std::uint64_t>(-5));
  EXPECT_EQ(ResultValue(HostResult::I32, "-5"), 0xFFFFFFFBu);
  EXPECT_EQ(ResultValue(HostResult::Bool, "1"), 1u);
  EXPECT_EQ(ResultValue(HostResult::I32, nullptr), 0u);
  EXPECT_EQ(ResultValue(HostResult::None, "3"), 0u);
  const char* text = "answer";
  EXPECT_EQ(ResultValue(HostResult::Text, text), reinterpret_cast<std::uintptr_t>(text));
  EXPECT_EQ(ResultValue(HostResult::Text, nullptr), 0u);
}

}  // namespace
}  // namespace kestrave::hostsim
