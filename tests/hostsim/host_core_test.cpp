// The host's side of a call: every operation's entry removes exactly its arguments from the
// stack, every argument word is decoded as the host receives it, and answers come back as
// the operation's result kind.
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// Threads that call the host and end while other threads allocate. The answer the host keeps
// for a thread must not be released into memory that others use by then: a per-thread object
// of this runtime is destroyed after its memory has gone back to the heap, where another thread
// may have it already, so a text kept that way frees whatever block its memory then names.
// Here the other threads fill their short-lived blocks with the address of a block of their
// own that must stay allocated.
TEST(HostCore, CallsFromThreadsThatEndFreeNothingOfOtherThreads) {
  Host host;
  host.Answer("输出日志", std::string(40, 'a'));  // long enough to live on the heap
  const HostOperationInfo* log = FindHostOperation("输出日志");
  const std::uint32_t address = Host::OperationAddress(log - kHostOperations);
  const auto words = ZeroWords(*log, "k");
  std::atomic<bool> stop{false};
  constexpr int kChurners = 3;
  void* kept[kChurners];
  std::vector<std::thread> churn;
  for (void*& own : kept) {
    own = std::malloc(1000);  // a size nothing else takes, so a freed block stays free
    churn.emplace_back([&stop, own] {
      while (!stop) {
        void* block[8];
        for (void*& b : block) {
          b = std::malloc(32);
          for (int w = 0; w < 8; ++w) static_cast<void**>(b)[w] = own;
        }
        for (void* b : block) std::free(b);
      }
    });
  }
  for (int round = 0; round < 50; ++round) {
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
      callers.emplace_back([&] {
        std::uint64_t result = 0;
        MeasureCall(address, words.data(), words.size(), &result);
      });
    }
    for (std::thread& t : callers) t.join();
  }
  stop = true;
  for (std::thread& t : churn) t.join();
  EXPECT_EQ(host.Calls().size(), 400u);
  const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  for (void* own : kept) {
    EXPECT_TRUE(HeapValidate(heap, 0, own)) << "a block of another thread was freed";
    std::free(own);
  }
}

}  // namespace
}  // namespace kestrave::hostsim
