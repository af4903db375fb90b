/*
 * Checks the GBK text helpers, the address lookup and the UTF-8 and UTF-16 conversions, mostly by
 * running tables of inputs against expected values. The GBK inputs centre on two-byte characters
 * whose second byte is also an ASCII character, where a plain byte search would match half a
 * character. The tests share no mutable state, so they can run in any order.
 */
#include "hostapi/text.h"

#include <gtest/gtest.h>

#include "hostapi/lookup.h"
#include "hostapi/utf8.h"

namespace kestrave {
namespace {

struct BetweenCase {
  const char* name;
  std::string_view text, start, end, expected;
};

// "\x81\x61" is a two-byte GBK character whose second byte is the letter a.
const BetweenCase kBetweenCases[] = {
    {"plain", "abcdef", "b", "e", "cd"},
    {"no start marker", "abcdef", "x", "e", ""},
    {"end only before start", "xEyS", "S", "E", ""},
    {"start directly followed by end", "aSEb", "S", "E", ""},
    {"first start, first end after it", "S1ES2E", "S", "E", "1"},
    {"end may begin right after start", "[file,]", "[file", ",", ""},
    {"quote word in markers", R"(k"a"v;)", "#引号a#引号", ";", "v"},
    {"start never inside a character",
     "\x81\x61"
     "bc",
     "a", "c", ""},
    {"start after a character",
     "\x81\x61"
     "a1b",
     "a", "b", "1"},
    {"end never inside a character",
     "S\x81\x61x"
     "a",
     "S", "a", "\x81\x61x"},
    {"marker made of a whole character",
     "1\x81\x61"
     "2",
     "\x81\x61", "", ""},
    {"lead byte as last byte", "x\x81", "x", "z", ""},
    {"lead byte as last byte, matched alone", "x\x81", "x", "\x81", ""},
    {"chinese markers", "群号=123，名字", "群号=", "，", "123"},
    {"empty text", "", "a", "b", ""},
};

// In "S1ES2E" the first S is at 0 and the first E after it at 2, which leaves "1". In "xEyS" the
// only E precedes S, so nothing is found. An empty result therefore means either a missing marker
// or nothing between the two. In a marker, #引号 stands for a double quote.
TEST(TextBetween, Cases) {
  for (const auto& c : kBetweenCases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.name;
  }
}

TEST(TextBetween, ReadsOnlyInsideTheText) {
  // A view that ends on a lead byte inside a larger buffer: nothing after it may be read.
  const char buffer[] =
      "S\x81"
      "E";
  // The view ends before the E at index 2; a search running on to it would return "\x81".
  EXPECT_EQ(TextBetween(std::string_view(buffer, 2), "S", "E"), "");
}

TEST(GbkCharLength, StepsByCharacter) {
  // The literal is split because a hex escape swallows every hex digit after it, b included. The
  // pair fills offsets 1 and 2, and b is at 3.
  const std::string_view text(
      "a\x81\x5C"
      "b\x81",
      5);
  EXPECT_EQ(GbkCharLength(text, 0), 1u);
  EXPECT_EQ(GbkCharLength(text, 1), 2u);
  EXPECT_EQ(GbkCharLength(text, 3), 1u);
  EXPECT_EQ(GbkCharLength(text, 4), 1u);  // a lead byte with nothing after it stands alone
}

// Results are byte offsets. In the path row the slash at 6 wins, although the byte at 9 equals a
// backslash, because that byte is the second half of a character.
TEST(FindLastCharOf, StepsByCharacter) {
  constexpr auto npos = std::string_view::npos;
  struct Case {
    std::string_view text, chars;
    std::size_t expected;
  };
  // "\x81\x5C" and "\x81\x5D" are characters whose second bytes are '\\' and ']'.
  const Case cases[] = {
      {"a]b]", "]", 3},
      {"a]\x81\x5D", "]", 1},
      {"\x81\x5D", "]", npos},
      {"c:\\dir/x\x81\x5Cy", "\\/", 6},
      {"name", "\\/", npos},
      {"", "]", npos},
      {std::string_view("]\x81", 2), "]", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLastCharOf(c.text, c.chars), c.expected) << c.text;
}

struct AddressCase {
  std::string_view value;
  std::uint32_t expected;
};

// Leading blanks and a sign are accepted, and reading stops at the first non-digit. Values wrap to
// 32 bits: 4294967297 is 2^32 + 1 and gives 1. Without digits the result is 0.
const AddressCase kAddressCases[] = {
    {"123", 123},
    {"  42", 42},
    {"\t\r\n7", 7},
    {"+9", 9},
    {"-1", 0xFFFFFFFFu},
    {"3221225472", 3221225472u},
    {"4294967297", 1},
    {"12ab", 12},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {",\"x\":5", 0},
};

TEST(ReadAddress, Cases) {
  for (const auto& c : kAddressCases) EXPECT_EQ(ReadAddress(c.value), c.expected) << c.value;
}

struct LookupCase {
  std::string_view name;
  std::uint32_t expected;
};

// A name must match whole and in the same case: 消息 only ends a longer name, so it gives 0. The
// first of two duplicates wins, and 0 stands for both a missing name and an empty value.
TEST(LookupAddress, Cases) {
  const std::string_view table =
      R"({"输出日志":100,"发送好友消息":200,"发送好友消息2":300,"a": 400x,"empty":,)"
      R"("dup":1,"dup":2,"big":3221225472,"last":500})";
  const LookupCase cases[] = {
      {"输出日志", 100},    {"发送好友消息", 200}, {"发送好友消息2", 300},
      {"a", 400},           {"empty", 0},          {"dup", 1},
      {"big", 3221225472u}, {"last", 500},         {"missing", 0},
      {"Last", 0},          {"消息", 0},           {"好友消息", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupAddress(table, c.name), c.expected) << c.name;
  EXPECT_EQ(LookupAddress("", "a"), 0u);
}

}  // namespace
}  // namespace kestrave

namespace kestrave {
namespace {

struct Utf8Case {
  const char* name;
  std::u16string_view utf16;
  std::string_view utf8;  // what utf16 is written as
};

const Utf8Case kUtf8Cases[] = {
    {"ascii", u"a=1", "a=1"},
    {"two and three bytes", u"\u00e9\u8868", "\xc3\xa9\xe8\xa1\xa8"},
    {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
    {"lone high surrogate", std::u16string_view(u"\xd800x", 2), "\xef\xbf\xbdx"},
    {"lone low surrogate", std::u16string_view(u"\xdc00", 1), "\xef\xbf\xbd"},
};

TEST(Utf8, WritesEachFormAndReplacesLoneSurrogates) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.name;
  }
}

TEST(Utf8, ReadsBackWhatItWritesAndReplacesBrokenSequences) {
  EXPECT_EQ(Utf8ToUtf16("\xe8\xa1\xa8\xf0\x9f\x98\x80"), u"\u8868\U0001F600");
  // A cut-off sequence yields one U+FFFD for each of its two bytes, not one for the whole.
  EXPECT_EQ(Utf8ToUtf16("\xe8\xa1"), u"\ufffd\ufffd");
  EXPECT_EQ(Utf8ToUtf16("a\x80"), u"a\ufffd");
}

}  // namespace
}  // namespace kestrave
