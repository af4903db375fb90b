// The blocks a parse of a large text is read into: kept for the next parse and found there
// again, capped, given back on request and never held by a parse that failed; a document
// commits about what it holds, not the text's worst case.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace kestrave::json {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// An array of count ones, each after pad blanks: a large text of few cells.
std::u16string Ones(int count, int pad) {
  std::u16string text = u"[";
  for (int k = 0; k < count; ++k) {
    text += std::u16string(static_cast<std::size_t>(pad), u' ');
    text += k ? u",1" : u"1";
  }
  return text + u"]";
}

class Spans : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseKept(); }
  void TearDown() override { ReleaseKept(); }
};

TEST_F(Spans, ParsingAgainTakesNoMoreMemory) {
  const std::u16string text = Ones(20000, 30);
  {
    JsonObject document;
    ASSERT_TRUE(document.ParseW(text));
  }
  const std::size_t mapped = MappedBytes();
  EXPECT_GT(mapped, 0u);
  EXPECT_EQ(KeptBytes(), mapped);  // no document holds any
  for (int k = 0; k < 5; ++k) {
    JsonObject document;
    ASSERT_TRUE(document.ParseW(text));
    EXPECT_EQ(document.GetCountA(""), 20000);
  }
  EXPECT_EQ(MappedBytes(), mapped);
  ReleaseKept();
  EXPECT_EQ(KeptBytes(), 0u);
  EXPECT_EQ(MappedBytes(), 0u);
}

TEST_F(Spans, ADocumentCommitsAboutWhatItHolds) {
  // 2 MB units: a worst case of 16 MB of cells for 1.6 MB used.
  const int count = 100000;
  JsonObject document;
  ASSERT_TRUE(document.ParseW(Ones(count, 18)));
  const std::size_t cells = (count + 1) * std::size_t{16};
  EXPECT_GE(document.HeapBytes(), cells);
  EXPECT_LT(document.HeapBytes(), 2 * cells);
  EXPECT_LT(MappedBytes() - KeptBytes(), 2 * cells);
  // It goes on as a document: its tape grew past the first commit.
  EXPECT_EQ(document.GetInt64A("[99999]"), 1);
}

TEST_F(Spans, WhatIsKeptIsCapped) {
  // 35 MB of cells, more than what is kept in all.
  JsonObject document;
  ASSERT_TRUE(document.ParseW(Ones(2200000, 0)));
  EXPECT_GT(MappedBytes(), 32 * kMiB);
  document.Close();
  EXPECT_LT(KeptBytes(), 32 * kMiB);
  EXPECT_EQ(MappedBytes(), KeptBytes());
}

TEST_F(Spans, AFailedParseHoldsNothing) {
  for (const std::u16string& text : {Ones(30000, 8) + u"x", Ones(30000, 8).substr(1000)}) {
    JsonObject document;
    std::int32_t code = 0;
    EXPECT_FALSE(document.ParseW(text, 1, &code));
    EXPECT_NE(code, 0);
    EXPECT_EQ(MappedBytes(), KeptBytes());
  }
}

}  // namespace
}  // namespace kestrave::json
