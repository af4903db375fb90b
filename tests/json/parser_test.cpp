#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json_test_util.h"

namespace kestrave::json {
namespace {

using testing::Compact;
using testing::U;

struct ParseCase {
  const char* input;
  std::int32_t options;
  std::int32_t code;
  std::int32_t position;
  const char* tree;  // compact text of the root afterwards
};

// Raw strings keep the JSON escapes readable.
const ParseCase kParseCases[] = {
    {R"({"downloadurl":"abc"})", 1, 0, 0, R"({"downloadurl":"abc"})"},
    {"{}", 1, 0, 0, "{}"},
    {" \t\r\n{ } ", 1, 0, 0, "{}"},
    {R"({"a":1,})", 1, 0, 0, R"({"a":1})"},
    {"[1,2,]", 1, 0, 0, "[1,2]"},
    {"[1,,2]", 1, 0, 0, "[1,2]"},
    {R"({"a":1,,"b":2})", 1, -6, 0, "{}"},
    {"{,}", 1, -6, 0, "{}"},
    {R"({"a":{"b":1} "c":2})", 1, 0, 0, R"({"a":{"b":1},"c":2})"},
    {R"([[1] 2])", 1, 0, 0, "[[1],2]"},
    {R"({"a":1 "c":2})", 1, -6, 5, "{}"},
    {"{a:1}", 1, 0, 0, R"({"a":1})"},
    {"{'a':'x'}", 1, 0, 0, R"({"a":"x"})"},
    {R"({ "a" : "x y" , "b":[ 1 , 2 ] })", 1, 0, 0, R"({"a":"x y","b":[1,2]})"},
    {R"({"a":1,"a":2})", 1, 0, 0, R"({"a":2})"},
    {R"({"a":1,"b":2,"a":3})", 1, 0, 0, R"({"a":3,"b":2})"},
    {R"({"a" x:1})", 1, -4, 5, "{}"},
    {R"({"":1})", 1, -4, 3, "{}"},
    {R"({"a"b":1})", 1, -4, 4, "{}"},
    {R"({"a":})", 1, -6, 5, "{}"},
    {R"({"a"})", 1, -6, 0, "{}"},
    {R"({"a":"x})", 1, -7, 2, "{}"},
    {R"(["ab)", 1, -7, 1, "[]"},
    {"[1,2", 1, -5, 5, "[]"},
    {R"({"a":[1)", 1, -5, 8, "{}"},
    {"[[1][2]]", 1, -4, 4, "[]"},
    {"{{", 1, -4, 1, "{}"},
    {"{a{", 1, -4, 2, "{}"},
    {"[1 [", 1, -6, 1, "[]"},
    {"[tru]", 1, -6, 1, "[]"},
    {"[\"ab\"c]", 1, -6, 1, "[]"},
    {"]", 1, -6, 0, "{}"},
    {"[1e5, -3, +3, 0.5, 1-2, 7]", 1, 0, 0, "[1e5,-3,+3,0.5,1-2,7]"},
    {"[-, +, ., 1.50]", 1, 0, 0, "[-,+,.,1.50]"},
    {"[1..2]", 1, -6, 1, "[]"},
    {"[1e5e]", 1, -6, 1, "[]"},
    // Array numbers of up to 31 units before blanks and ',' or ']' take the one-pass reader.
    {"[1 ,-2.5e3\n]", 1, 0, 0, "[1,-2.5e3]"},
    {"[1e5e ,2]", 1, -6, 1, "[]"},
    {"[1-2-3]", 1, -6, 1, "[]"},
    {"[1 2]", 1, 0, 0, "[1 2]"},
    {"[12 ", 1, -5, 5, "[]"},
    {"[1234567890123456789012345678901]", 1, 0, 0, "[1234567890123456789012345678901]"},
    {"[12345678901234567890123456789012,1]", 1, 0, 0, "[12345678901234567890123456789012,1]"},
    {"[null,true,false]", 1, 0, 0, "[null,true,false]"},
    {"123", 1, 0, 0, "123"},
    {"123 ", 1, 0, 0, "123 "},
    {R"( "abc")", 1, -6, 0, "{}"},
    {R"("abc")", 1, 0, 0, R"("abc")"},
    // A top-level string is the whole text: brackets and braces in it open nothing.
    {R"("{")", 1, 0, 0, R"("{")"},
    {R"("[1]")", 1, 0, 0, R"("[1]")"},
    {R"("}{")", 1, 0, 0, R"("}{")"},
    {R"("{}" )", 1, -6, 0, "{}"},
    {"true ", 1, -6, 0, "{}"},
    {"true", 1, 0, 0, "true"},
    {"'", 1, -6, 0, "{}"},
    {R"({"a":1}x)", 1, -6, 0, "{}"},
    {R"({"a":1}x)", 3, 0, 0, R"({"a":1})"},
    {R"(x{"a":1}x)", 3, 0, 0, R"({"a":1})"},
    {R"({"a":1}{"b":2})", 1, 0, 0, R"({"a":1,"b":2})"},
    {R"({"a":1}[2])", 1, 0, 0, "[2]"},
    {R"(["\u0041\u0000B"])", 1, 0, 0, R"(["AB"])"},
    {R"(["\u0041\u0000B"])", 0, 0, 0, R"(["\\u0041\\u0000B"])"},
    {R"(["\u00e9"])", 1, 0, 0, "[\"\xa8\xa6\"]"},
    {R"(["a\nb"])", 1, 0, 0, R"(["a\r\nb"])"},
    {R"(["a\r\nb"])", 1, 0, 0, R"(["a\r\nb"])"},
    {R"(["\n"])", 1, 0, 0, R"(["\r\n"])"},
    {R"({"\nk":1})", 1, 0, 0, R"({"\nk":1})"},
    {R"(['it\'s'])", 1, 0, 0, R"(["it\\'s"])"},
    {R"(["a\"b\\c\/d\b\t\f\r"])", 1, 0, 0, R"(["a\"b\\c/d\b\t\f\r"])"},
    {R"(["\q"])", 1, 0, 0, R"(["\\q"])"},
    {R"({"k\"ey":1})", 1, 0, 0, R"({"k\"ey":1})"},
    // Nothing reads past the end of the text.
    {"[\"\\", 1, -7, 1, "[]"},
    {"[\"\\u", 1, -7, 1, "[]"},
    {"[\"\\u00", 1, -7, 1, "[]"},
    {"{\"a\\", 1, -6, 0, "{}"},
    {"\"\\u", 1, -6, 0, "{}"},
    {"\"\\u\"", 1, 0, 0, R"("\\u")"},
    {"\\", 1, -6, 0, "{}"},
};

TEST(Parser, Cases) {
  for (const ParseCase& row : kParseCases) {
    SCOPED_TRACE(row.input);
    JsonObject document;
    std::int32_t code = 99, position = 99;
    bool ok = document.ParseA(row.input, row.options, &code, &position);
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(position, row.position);
    EXPECT_EQ(ok, row.code == 0);
    EXPECT_EQ(Compact(document), row.tree);
  }
}

// A later top-level array adds its elements to the target, also when the target was an array
// before the parse (the first array's numbers may be kept as cells by then).
TEST(Parser, LaterArraysAddToAnArrayTarget) {
  struct Row {
    const char* text;
    const char* tree;
  };
  const Row rows[] = {
      {"[1][0]", "[1,0]"},
      {"[1,2][\"x\"]", "[1,2,\"x\"]"},
      {"[\"x\"][1,2]", "[\"x\",1,2]"},
      {"[1][]", "[1]"},
      {"[][1]", "[1]"},
      {"[1][2][3,4]", "[1,2,3,4]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    JsonObject root = testing::Parsed("[]");
    EXPECT_TRUE(root.ParseA(row.text));
    EXPECT_EQ(Compact(root), row.tree);
    JsonObject member = testing::Parsed(R"({"a":[5]})");
    EXPECT_TRUE(member.SetJsonA("a", row.text));
    EXPECT_EQ(Compact(member, "a"), row.tree);
  }
}

TEST(Parser, NumberKindsAndValues) {
  JsonObject document = testing::Parsed("[1e5, -3, +3, 0.5, 1-2, 7]");
  const std::int32_t kinds[] = {kDouble, kInteger, kInteger, kDouble, kDouble, kInteger};
  const double values[] = {1e5, -3, 3, 0.5, 1, 7};
  for (int i = 0; i < 6; ++i) {
    std::string path = testing::At(i);
    EXPECT_EQ(document.GetTypeA(path), kinds[i]) << path;
    EXPECT_EQ(document.GetDoubleA(path), values[i]) << path;
  }
  EXPECT_EQ(document.GetTextA("[4]"), "1-2");
}

// Tokens the lenient number check lets through read as their longest valid prefix, 0 when
// there is none, through every typed getter and as string values alike.
TEST(Parser, OddNumberTokensReadByTheirLongestValidPrefix) {
  struct Row {
    const char* token;
    std::int32_t kind;
    double value;
    std::int64_t int64;
  };
  const Row rows[] = {
      {"--5", kDouble, 0, 0},  {"+-5", kDouble, 0, 0},  {"-+5", kDouble, 0, 0},
      {"-", kInteger, 0, 0},   {"+", kInteger, 0, 0},   {".", kDouble, 0, 0},
      {"-.", kDouble, 0, 0},   {".e1", kDouble, 0, 0},  {"1-2", kDouble, 1, 1},
      {"1e", kDouble, 1, 1},   {"1e+", kDouble, 1, 1},  {"1.e2", kDouble, 100, 100},
      {"5.", kDouble, 5, 5},   {".5", kDouble, 0.5, 0}, {"-.5e1", kDouble, -5, -5},
      {"+7", kInteger, 7, 7},  {"1 .5", kDouble, 1, 1}, {"- 5", kInteger, 0, 0},
      {"5 -3", kDouble, 5, 5}, {"2e 3", kDouble, 2, 2}, {"-2.5e-1", kDouble, -0.25, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    JsonObject document = testing::Parsed(testing::Cat(
        {"{\"n\":", row.token, ",\"a\":[", row.token, "],\"s\":\"", row.token, "\"}"}));
    for (const char* path : {"n", "a[0]"}) {
      EXPECT_EQ(document.GetTypeA(path), row.kind) << path;
      EXPECT_EQ(document.GetTextA(path), row.token) << path;
      EXPECT_EQ(document.GetDoubleA(path), row.value) << path;
      EXPECT_EQ(document.GetInt64A(path), row.int64) << path;
      EXPECT_EQ(document.GetInt32A(path), static_cast<std::int32_t>(row.int64)) << path;
      EXPECT_EQ(document.GetBoolA(path), row.value != 0) << path;
    }
    EXPECT_EQ(document.GetDoubleA("s"), row.value);
  }
}

// Blanks inside a token stay in it, so writing and reading again keeps every unit.
TEST(Parser, BlanksInsideATokenAreKept) {
  struct Row {
    const char* input;
    const char* output;
  };
  const Row rows[] = {
      {"[9 1234]", "[9 1234]"},
      {"[ 9  1234 , 5\t6 ]", "[9  1234,5\t6]"},
      {"{\"a\": 9 1234 }", "{\"a\":9 1234}"},
      {"{\"a\":9 1234,\"b\":1 2}", "{\"a\":9 1234,\"b\":1 2}"},
      {"{a b :1}", "{\"a b\":1}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    std::string text = row.input;
    for (int round = 0; round < 3; ++round) {
      text = testing::Parsed(text).ToJsonA();
      EXPECT_EQ(text, row.output) << round;
    }
  }
  EXPECT_EQ(testing::Parsed("[9 1234]").GetInt64A("[0]"), 9);
}

TEST(Parser, BlankBeforeMinusAtTopLevelReadsAsDouble) {
  JsonObject document = testing::Parsed(" -5");
  EXPECT_EQ(document.GetTypeA(""), kDouble);
  EXPECT_EQ(document.GetDoubleA(""), -5);
  EXPECT_EQ(document.GetTextA(""), " -5");
}

TEST(Parser, EmptyTexts) {
  JsonObject document;
  std::int32_t code = 99, position = 99;
  EXPECT_TRUE(document.ParseA("", 1, &code, &position));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(document.GetTypeA(""), kObject);
  EXPECT_EQ(document.GetCountA(""), 0);
  EXPECT_FALSE(document.ParseW(u"", 1, &code, &position));
  EXPECT_EQ(code, -2);
  EXPECT_EQ(position, 0);
  // A W text ends at its first NUL.
  EXPECT_TRUE(document.ParseW(std::u16string_view(u"[1]\0[2", 6), 1, &code));
  EXPECT_EQ(Compact(document), "[1]");
}

TEST(Parser, WideTextEndsAtItsFirstNulAnywhere) {
  // Long texts are searched for the NUL in rounds of many units: a NUL at every place of a
  // round, behind units of 0x8000 and above, still ends the text.
  for (const char16_t* first : {u"[\"\u4e2d\uffff\"", u"[\"\u4e2d\uffff\u8000\""}) {
    for (std::size_t elements : {0u, 1u, 13u, 14u, 15u, 16u, 30u, 31u, 32u, 50u}) {
      std::u16string text = first;
      for (std::size_t k = 0; k < elements; ++k) text += u",1";
      text += u']';
      text += std::u16string(1, u'\0') + u"[2," + std::u16string(40, u'x');
      JsonObject document;
      std::int32_t code = 99;
      ASSERT_TRUE(document.ParseW(text, 1, &code)) << elements << " " << code;
      EXPECT_EQ(document.GetCountA(""), static_cast<std::int32_t>(elements + 1)) << elements;
    }
  }
}

struct NumberEndCase {
  const char* open;   // what comes before the number
  const char* after;  // what follows it
  std::int32_t code;
  const char* tree;  // compact text of the root when it parses, the number as #
};

const NumberEndCase kNumberEnds[] = {
    {"[", "]", 0, "[#]"},
    {"[", ",2]", 0, "[#,2]"},
    {"[", " ]", 0, "[#]"},
    {"[", "e5]", 0, "[#e5]"},
    {"[", "E+5,0]", 0, "[#E+5,0]"},
    {"[", "x]", -6, "[]"},
    {"[", "\"a\"]", -6, "[]"},
    {R"({"k":)", "}", 0, R"({"k":#})"},
    {R"({"k":)", R"( ,"b":1})", 0, R"({"k":#,"b":1})"},
    {R"({"k":)", "-1}", 0, R"({"k":#-1})"},
    {R"({"k":)", "x}", -6, "{}"},
};

TEST(Parser, NumberTokensOfEveryLengthEndWhereTheirUnitsEnd) {
  // The units of numbers are scanned several at a time: every length, every kind of end.
  for (const NumberEndCase& end : kNumberEnds) {
    for (std::size_t digits = 1; digits <= 20; ++digits) {
      std::string number(digits + 3, '7');
      number.front() = '-';
      number[digits + 1] = '.';
      number.back() = '5';
      std::string text = end.open;
      text.append(number).append(end.after);
      JsonObject document;
      std::int32_t code = 99;
      document.ParseW(U(text), 1, &code);
      EXPECT_EQ(code, end.code) << text;
      std::string_view shape = end.tree;
      std::size_t at = std::min(shape.find('#'), shape.size());
      std::string tree(shape.substr(0, at));
      if (at < shape.size()) tree.append(number).append(shape.substr(at + 1));
      EXPECT_EQ(Compact(document), tree) << text;
    }
  }
}

TEST(Parser, StringsAndBlanksOfEveryLengthAroundTheirStops) {
  // Strings and runs of blanks are scanned eight units at a time: a stop at every place of
  // such a step, and a text that ends inside one.
  for (std::size_t length = 0; length <= 19; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      const std::string before(at, 'a'), after(length - at, 'a');
      std::string text = "[\"" + before + "\\\"" + after + "\"," + std::string(length, ' ') + "\n" +
                         std::string(at, '\t') + "1]";
      JsonObject document = testing::Parsed(text);
      EXPECT_EQ(document.GetTextA("[0]"), before + "\"" + after) << text;
      EXPECT_EQ(document.GetInt32A("[1]"), 1) << text;
    }
    JsonObject open;
    std::int32_t code = 0, position = 0;
    open.ParseW(U("[\"" + std::string(length, 'a')), 1, &code, &position);
    EXPECT_EQ(code, -7);
    EXPECT_EQ(position, 1);
    open.ParseW(U("[\"" + std::string(length, 'a') + "\\"), 1, &code, &position);
    EXPECT_EQ(code, -7);
  }
}

TEST(Parser, DeepNesting) {
  for (int depth : {5000, 200000}) {
    std::string text(depth, '[');
    text += std::string(depth, ']');
    JsonObject document;
    std::int32_t code = 99;
    ASSERT_TRUE(document.ParseA(text, 1, &code)) << code;
    EXPECT_EQ(Compact(document), text);
    JsonNode copy = document.CopyOutA("");
    EXPECT_EQ(Compact(copy), text);
  }
}

TEST(Parser, FailureKeepsRootAndItsKind) {
  JsonObject document = testing::Parsed("[1,2,3]");
  JsonNode root = document.Clone();
  std::int32_t code = 0;
  EXPECT_FALSE(document.ParseA("[1,", 1, &code));
  EXPECT_EQ(code, -5);
  EXPECT_EQ(root.GetNode(), document.GetNode());
  EXPECT_EQ(document.GetTypeA(""), kArray);
  EXPECT_EQ(Compact(root), "[]");
}

TEST(Parser, GbkText) {
  // "中文" in GBK.
  JsonObject document;
  ASSERT_TRUE(document.ParseA("{\"name\":\"\xd6\xd0\xce\xc4\"}"));
  EXPECT_EQ(document.GetTextW(u"name"), u"\u4e2d\u6587");
  EXPECT_EQ(document.GetTextA("name"), "\xd6\xd0\xce\xc4");
  EXPECT_EQ(document.ToJsonA(), "{\"name\":\"\xd6\xd0\xce\xc4\"}");
  EXPECT_EQ(document.ToJsonW(), u"{\"name\":\"\u4e2d\u6587\"}");
}

TEST(Parser, ResetAndClose) {
  JsonObject document;
  std::int32_t code = 99;
  EXPECT_TRUE(document.ResetA());
  EXPECT_EQ(Compact(document), "{}");
  EXPECT_TRUE(document.ResetA("[1]", 1, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Compact(document), "[1]");
  EXPECT_FALSE(document.ResetW(u"", 1, &code));
  EXPECT_EQ(code, -2);
  document.Close();
  EXPECT_FALSE(document.IsBound());
  EXPECT_EQ(document.IsLockReady(), 0);
  document.Close();
  EXPECT_EQ(document.GetTypeA(""), kAbsent);
  EXPECT_TRUE(document.ParseA(R"({"a":1})"));
  EXPECT_EQ(document.GetInt32A("a"), 1);
}

TEST(Parser, MovedDocumentOwnsTheTree) {
  JsonObject first = testing::Parsed(R"({"a":1})");
  JsonObject second = std::move(first);
  EXPECT_FALSE(first.IsBound());
  EXPECT_EQ(second.GetInt32A("a"), 1);
  first = std::move(second);
  EXPECT_EQ(first.GetInt32A("a"), 1);
}

// Every key a parse read stayed until Close, so a document parsed into again and again grew
// without bound. Keys go with the last member that uses them; the heap stays flat.
TEST(Parser, RepeatedParsesKeepTheHeapFlat) {
  std::string wide = "{";
  for (int i = 0; i < 1000; ++i) {
    wide += testing::Cat({i ? ",\"key" : "\"key", std::to_string(i), "\":", std::to_string(i)});
  }
  wide += "}";
  struct Row {
    const char* name;
    int times;
    bool (*step)(JsonObject& document, const std::string& wide);
  };
  const Row rows[] = {
      {"small object", 10000,
       [](JsonObject& document, const std::string&) { return document.ParseA(R"({"a":1})"); }},
      {"1,000 keys", 50,
       [](JsonObject& document, const std::string& text) { return document.ParseA(text); }},
      {"at a path", 50,
       [](JsonObject& document, const std::string& text) {
         return document.SetJsonA("x.y", text);
       }},
      {"merged", 50,
       [](JsonObject& document, const std::string& text) {
         return document.MergeJsonA("", text, 1, true);
       }},
      {"failing", 10000,
       [](JsonObject& document, const std::string&) { return !document.ParseA(R"({"a":{"b":)"); }},
      {"removed", 10000,
       [](JsonObject& document, const std::string&) {
         return document.SetJsonA("x", R"([{"a":1},{"a":2}])") &&
                document.RemoveMemberA("x[0]", "a");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JsonObject document = testing::Parsed("{}");
    ASSERT_TRUE(row.step(document, wide) && row.step(document, wide));
    std::size_t before = document.HeapBytes();
    for (int i = 0; i < row.times; ++i) ASSERT_TRUE(row.step(document, wide));
    EXPECT_EQ(document.HeapBytes(), before);
  }
}

// Members of one text share their key; removing one leaves the key to the others.
TEST(Parser, SharedKeysOutliveTheirFirstMembers) {
  JsonObject document = testing::Parsed(R"([{"a":1,"b":2},{"a":3,"b":4},{"a":5}])");
  EXPECT_TRUE(document.RemoveMemberA("[0]", "a"));
  EXPECT_TRUE(document.RemoveElementA("", 1));
  std::vector<std::string> keys;
  EXPECT_EQ(document.GetKeysA("[1]", keys), 1);
  EXPECT_EQ(keys, std::vector<std::string>{"a"});
  EXPECT_EQ(Compact(document), R"([{"b":2},{"a":5}])");
}

// Objects read from a parsed text share their keys through a cache of the text, which drops keys
// as others take their place and goes when the last object is read: the members keep theirs,
// short and long alike.
TEST(Parser, KeysOfReadObjectsOutliveTheTextsCache) {
  std::string text = "[", expected = "[";
  for (int i = 0; i < 600; ++i) {
    std::string key = (i % 3 ? "k" : "a_longer_key_") + std::to_string(i % 300);
    std::string object = testing::Cat({"{\"", key, "\":", std::to_string(i), ",\"same\":0}"});
    text += (i ? "," : "") + object;
    if (i >= 300) expected += (i > 300 ? "," : "") + object;
  }
  JsonObject document = testing::Parsed(text + "]");
  std::vector<std::string> keys;
  for (int i = 0; i < 600; ++i) ASSERT_EQ(document.GetKeysA(testing::At(i), keys), 2);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(document.RemoveElementA("", 0));
  EXPECT_EQ(document.GetKeysA("[299]", keys), 2);
  EXPECT_EQ(keys, (std::vector<std::string>{"k299", "same"}));
  EXPECT_EQ(Compact(document), expected + "]");
}

}  // namespace
}  // namespace kestrave::json
