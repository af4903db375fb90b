// Compact and pretty writing, the escape tables, and the round trip over large documents.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "json_test_util.h"

namespace kestrave::json {
namespace {

using testing::Compact;
using testing::Parsed;

TEST(Writer, Compact) {
  struct Row {
    std::u16string_view input;
    std::u16string_view output;
  };
  const Row rows[] = {
      {uR"({"a":1.50,"b":"x\"y","c":[true,null]})", uR"({"a":1.50,"b":"x\"y","c":[true,null]})"},
      {uR"({"a/b":"c/d"})", uR"({"a\/b":"c/d"})"},
      {u"[\"\u00e9\u4e2d\"]", u"[\"\u00e9\u4e2d\"]"},
      {u"[\"a\u0001b\"]", u"[\"a\u0001b\"]"},
      {u"[\"\\u0001\"]", u"[\"\u0001\"]"},
      {u"{}", u"{}"},
      {u"[]", u"[]"},
      {u"[[],{},[{}]]", u"[[],{},[{}]]"},
      {u"[1 ,2 , 3]", u"[1,2,3]"},
      {u"\"top\"", u"\"top\""},
  };
  for (const Row& row : rows) {
    JsonObject document = Parsed(row.input);
    EXPECT_EQ(document.ToJsonW(), row.output);
  }
  // A key longer than the writer's buffer takes several pieces; the comma and colon stay.
  std::u16string text = u"{\"a\":1,\"" + std::u16string(5000, u'k') + u"\":2}";
  EXPECT_EQ(Parsed(text).ToJsonW(), text);
}

// Escapes found at every place of texts of each length up to a step of the writer's scan and of
// a longer one, in keys and values: the units around them are kept, units that need none (high
// ones too) stay as they are.
TEST(Writer, EscapesAtEveryPlaceOfLongTexts) {
  struct Row {
    char16_t unit;
    std::u16string_view inKey;
    std::u16string_view inValue;
  };
  const Row rows[] = {
      {u'"', u"\\\"", u"\\\""},          {u'\\', u"\\\\", u"\\\\"},
      {u'\n', u"\\n", u"\\n"},           {u'\r', u"\\r", u"\\r"},
      {u'\b', u"\\b", u"\\b"},           {u'\x01', u"\x01", u"\x01"},
      {u'\x0e', u"\x0e", u"\x0e"},       {u'/', u"\\/", u"/"},
      {u'\x7f', u"\x7f", u"\x7f"},       {u'\u8000', u"\u8000", u"\u8000"},
      {u'\uffff', u"\uffff", u"\uffff"},
  };
  for (const Row& row : rows) {
    for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 20}) {
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Cat({std::to_string(row.unit), " at ", std::to_string(at), " of ",
                                   std::to_string(length)}));
        std::u16string text(length, u'a');
        text[at] = row.unit;
        JsonObject document;
        document.ResetA();
        ASSERT_TRUE(document.SetStringW(u"v", text));
        std::u16string head(at, u'a'), tail(length - 1 - at, u'a');
        EXPECT_EQ(document.ToJsonW(u"v"),
                  u"\"" + head + std::u16string(row.inValue) + tail + u"\"");
        JsonObject keyed;
        keyed.ResetA();
        ASSERT_TRUE(keyed.AddMemberW(u"", text, kNull).IsBound());
        EXPECT_EQ(keyed.ToJsonW(), u"{\"" + head + std::u16string(row.inKey) + tail + u"\":null}");
      }
    }
  }
}

TEST(Writer, ToJsonAOfPaths) {
  JsonObject document = Parsed("{\"a\":\"abc\",\"n\":+7,\"z\":\"\\u4e2d\"}");
  EXPECT_EQ(document.ToJsonA("a"), "\"abc\"");
  EXPECT_EQ(document.ToJsonA("n"), "+7");
  EXPECT_EQ(document.ToJsonA("z"), "\"\xd6\xd0\"");
  EXPECT_EQ(document.ToJsonA("missing"), "");
  EXPECT_EQ(document.ToJsonW(u"missing"), u"");
}

TEST(Writer, ClearedContainers) {
  JsonObject document = Parsed(R"({"a":[1],"o":{"x":1}})");
  document.ClearA("a");
  document.ClearA("o");
  EXPECT_EQ(Compact(document), R"({"a":[],"o":{}})");
  document.ClearA("");
  EXPECT_EQ(Compact(document), "{}");
  EXPECT_EQ(document.ToJsonA("", true), "{\r\n}");
}

// A failed parse into a string leaves it a string without text: it writes as "" in every form.
TEST(Writer, StringLeftWithoutText) {
  JsonObject document = Parsed(R"({"s":"abc"})");
  EXPECT_FALSE(document.SetJsonA("s", "\"open"));
  for (bool escape : {true, false}) {
    EXPECT_EQ(document.ToJsonA("", false, escape), R"({"s":""})");
    EXPECT_EQ(document.ToJsonA("", true, escape), "{\r\n\t\"s\":\"\"\r\n}");
    EXPECT_TRUE(document.ToJsonW(u"s", false, escape) == u"\"\"");
  }
}

// A number that loses its value becomes null: it is written as its text, and one without text
// would be written as nothing ({"n":}), which does not parse.
TEST(Writer, NumberLeftWithoutValueIsNull) {
  struct Change {
    const char* name;
    void (*apply)(JsonObject& document, std::string_view path);
  };
  const Change changes[] = {
      {"failed SetJsonA", [](JsonObject& d, std::string_view p) { d.SetJsonA(p, "1 x"); }},
      {"empty SetJsonA", [](JsonObject& d, std::string_view p) { d.SetJsonA(p, ""); }},
      {"blank SetJsonA", [](JsonObject& d, std::string_view p) { d.SetJsonA(p, " \t"); }},
      {"skipped SetJsonA", [](JsonObject& d, std::string_view p) { d.SetJsonA(p, "5", 2); }},
      {"ClearA", [](JsonObject& d, std::string_view p) { d.ClearA(p); }},
  };
  struct Place {
    const char* path;
    const char* written;
  };
  const Place places[] = {
      {"d", R"({"d":null,"i":7,"a":[-3]})"},
      {"i", R"({"d":1.50,"i":null,"a":[-3]})"},
      {"a[0]", R"({"d":1.50,"i":7,"a":[null]})"},
  };
  for (const Change& change : changes) {
    for (const Place& place : places) {
      SCOPED_TRACE(testing::Cat({change.name, " of ", place.path}));
      JsonObject document = Parsed(R"({"d":1.50,"i":7,"a":[-3]})");
      change.apply(document, place.path);
      EXPECT_EQ(document.GetTypeA(place.path), kNull);
      EXPECT_EQ(document.GetTextA(place.path), "");
      EXPECT_EQ(document.GetDoubleA(place.path), 0);
      EXPECT_EQ(Compact(document), place.written);
      EXPECT_EQ(Compact(Parsed(Compact(document))), place.written);
    }
  }
  JsonObject top = Parsed("123");
  EXPECT_FALSE(top.ParseA("1 x"));
  EXPECT_EQ(top.GetTypeA(""), kNull);
  EXPECT_EQ(Compact(top), "null");
}

// The parser refuses the key "": an empty key (a decoded \u0000, or a caller's) is written as
// \u0000, which reads back as it, compact and pretty, with escapes on and off.
TEST(Writer, EmptyKeyReadsBack) {
  JsonObject document = Parsed(R"({"\u0000":1,"o":{}})");
  ASSERT_TRUE(document.AddMemberA("o", "", kNull).IsBound());
  const char* compact = R"({"\u0000":1,"o":{"\u0000":null}})";
  const char* pretty = "{\r\n\t\"\\u0000\":1,\r\n\t\"o\":{\r\n\t\t\"\\u0000\":null\r\n\t}\r\n}";
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escaped" : "unescaped");
    EXPECT_EQ(document.ToJsonA("", false, escape), compact);
    EXPECT_EQ(document.ToJsonA("", true, escape), pretty);
    for (const char* text : {compact, pretty}) {
      JsonObject again;
      ASSERT_TRUE(again.ParseA(text));
      EXPECT_EQ(again.GetKeyA("[0]"), "");
      EXPECT_EQ(again.GetKeyA("o[0]"), "");
      EXPECT_EQ(Compact(again), compact);
    }
  }
}

// A set double's text may read as an integer (-0, 2): the kinds of numbers are alike here.
std::int32_t NumbersAlike(std::int32_t kind) { return kind == kInteger ? kDouble : kind; }

// Values that a caller sets or copies are written as text that reads back into the same tree:
// a double without JSON form (NaN, an infinity) is refused by its setter, a number set as the
// whole of a SetJson or MergeJson text into a member or element loses the blanks around it (a
// container reads it without them; " e5" has no number there), and the copy of a literal beyond
// the double range keeps the literal instead of printf's inf.
TEST(Writer, ChangedTreesReadBack) {
  struct Row {
    const char* name;
    bool (*change)(JsonObject& document);
    bool result;
    const char* written;
  };
  const Row rows[] = {
      {"SetDoubleA NaN", [](JsonObject& d) { return d.SetDoubleA("d", std::nan("")); }, false,
       R"({"d":1.50,"a":[7],"h":1e999})"},
      {"SetDoubleW -NaN", [](JsonObject& d) { return d.SetDoubleW(u"d", -std::nan("")); }, false,
       R"({"d":1.50,"a":[7],"h":1e999})"},
      {"SetDoubleA inf", [](JsonObject& d) { return d.SetDoubleA("a[0]", HUGE_VAL); }, false,
       R"({"d":1.50,"a":[7],"h":1e999})"},
      {"SetDoubleW -inf at a new path", [](JsonObject& d) { return d.SetDoubleW(u"x", -HUGE_VAL); },
       false, R"({"d":1.50,"a":[7],"h":1e999,"x":null})"},
      {"SetDoubleA largest",
       [](JsonObject& d) { return d.SetDoubleA("d", 1.7976931348623157e308); }, true,
       R"({"d":1.797693134862e+308,"a":[7],"h":1e999})"},
      {"SetDoubleA -0", [](JsonObject& d) { return d.SetDoubleA("d", -0.0); }, true,
       R"({"d":-0,"a":[7],"h":1e999})"},
      {"SetJsonA blank before", [](JsonObject& d) { return d.SetJsonA("d", " 1"); }, true,
       R"({"d":1,"a":[7],"h":1e999})"},
      {"SetJsonA blanks around", [](JsonObject& d) { return d.SetJsonA("d", "\t\r\n-2.5e3 \n"); },
       true, R"({"d":-2.5e3,"a":[7],"h":1e999})"},
      {"SetJsonW blank after", [](JsonObject& d) { return d.SetJsonW(u"a[0]", u"7 "); }, true,
       R"({"d":1.50,"a":[7],"h":1e999})"},
      {"SetJsonA blank inside", [](JsonObject& d) { return d.SetJsonA("d", "1 2"); }, true,
       R"({"d":1 2,"a":[7],"h":1e999})"},
      {"SetJsonA no number without blanks", [](JsonObject& d) { return d.SetJsonA("d", " e5"); },
       false, R"({"d":null,"a":[7],"h":1e999})"},
      {"SetJsonA at a new element", [](JsonObject& d) { return d.SetJsonA("a[1]", " +3 "); }, true,
       R"({"d":1.50,"a":[7,+3],"h":1e999})"},
      {"MergeJsonA blanks around", [](JsonObject& d) { return d.MergeJsonA("d", " 4 "); }, true,
       R"({"d":4,"a":[7],"h":1e999})"},
      {"MergeJsonW no number without blanks",
       [](JsonObject& d) { return d.MergeJsonW(u"d", u"\tE1"); }, false,
       R"({"d":1.50,"a":[7],"h":1e999})"},
      {"SetCopyA beyond the double range",
       [](JsonObject& d) { return d.SetCopyA("d", d.GetMemberA("", "h")); }, true,
       R"({"d":1e999,"a":[7],"h":1e999})"},
      {"AppendCopyA below the double range",
       [](JsonObject& d) {
         return d.SetJsonA("h", "-1e999") && d.AppendCopyA("a", d.GetMemberA("", "h"));
       },
       true, R"({"d":1.50,"a":[7,-1e999],"h":-1e999})"},
      {"SetCopyA in range formatted",
       [](JsonObject& d) { return d.SetCopyA("h", d.GetMemberA("", "d")); }, true,
       R"({"d":1.50,"a":[7],"h":1.5})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JsonObject document = Parsed(R"({"d":1.50,"a":[7],"h":1e999})");
    EXPECT_EQ(row.change(document), row.result);
    for (bool pretty : {false, true}) {
      std::string written = document.ToJsonA("", pretty);
      if (!pretty) {
        EXPECT_EQ(written, row.written);
      }
      JsonObject again;
      ASSERT_TRUE(again.ParseA(written)) << written;
      EXPECT_EQ(Compact(again), row.written);
      for (const char* path : {"d", "a[0]", "a[1]", "h", "x"}) {
        EXPECT_EQ(again.GetTextA(path), document.GetTextA(path)) << path;
        EXPECT_EQ(NumbersAlike(again.GetTypeA(path)), NumbersAlike(document.GetTypeA(path)))
            << path;
      }
    }
  }
  // At the top level the blanks belong to the text, which reads back whole; in a member the
  // number is read as the member reads it (a sign first makes no double).
  JsonObject top;
  ASSERT_TRUE(top.ParseA(" -1 "));
  EXPECT_EQ(Compact(top), " -1 ");
  EXPECT_EQ(Compact(Parsed(Compact(top))), " -1 ");
  EXPECT_EQ(top.GetTypeA(""), kDouble);
  JsonObject member = Parsed("{}");
  ASSERT_TRUE(member.SetJsonA("n", " -1 "));
  EXPECT_EQ(member.GetTypeA("n"), kInteger);
  EXPECT_EQ(member.GetTextA("n"), "-1");
}

// A number that is the whole of a SetJson or MergeJson text is read into a member or element
// as that member or element is read in a document ({"n": -1e+5}): the blanks around it are
// dropped before its units are checked, so a sign behind them is the leading one. At the top
// level the blanks stay units of the token, and the document parse keeps its answer.
TEST(Writer, LoneNumbersReadAsInAContainer) {
  struct Row {
    const char* text;
    const char* literal;  // nullptr: no number in a container, refused
    std::int32_t topCode;
  };
  const Row rows[] = {
      {" -1e+5", "-1e+5", -6},    {"-1e+5", "-1e+5", 0},          {"-1e+5 ", "-1e+5", 0},
      {" -1e+5\t", "-1e+5", -6},  {" -1e5", "-1e5", 0},           {" 1e+5", "1e+5", 0},
      {" -1 ", "-1", 0},          {" -1.5E-2 ", "-1.5E-2", -6},   {" +1e+5", "+1e+5", -6},
      {"    -9E+0", "-9E+0", -6}, {"\r\n-2e-3\r\n", "-2e-3", -6}, {" e5", nullptr, 0},
      {" --1e+5 ", nullptr, -6},  {" -1e+5 x", nullptr, -6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Cat({"[", row.text, "]"}));
    JsonObject member;
    bool number = row.literal != nullptr;
    ASSERT_EQ(member.ParseA(testing::Cat({"{\"n\":", row.text, "}"})), number);
    JsonObject set = Parsed(R"({"n":0,"a":[1]})");
    EXPECT_EQ(set.SetJsonA("n", row.text), number);
    EXPECT_EQ(set.SetJsonW(u"a[0]", testing::U(row.text)), number);
    JsonObject merged = Parsed(R"({"n":0})");
    EXPECT_EQ(merged.MergeJsonA("n", row.text), number);
    if (number) {
      EXPECT_EQ(Compact(set),
                testing::Cat({"{\"n\":", row.literal, ",\"a\":[", row.literal, "]}"}));
      EXPECT_EQ(Compact(merged), testing::Cat({"{\"n\":", row.literal, "}"}));
      for (const JsonNode* node : {&set, &merged}) {
        EXPECT_EQ(node->GetTypeA("n"), member.GetTypeA("n"));
        EXPECT_EQ(node->GetDoubleA("n"), member.GetDoubleA("n"));
        EXPECT_EQ(Compact(Parsed(Compact(*node))), Compact(*node));
      }
      EXPECT_EQ(set.GetTypeA("a[0]"), member.GetTypeA("n"));
    } else {
      EXPECT_EQ(Compact(set), R"({"n":null,"a":[null]})");
      EXPECT_EQ(Compact(merged), R"({"n":0})");
    }
    JsonObject top;
    std::int32_t code = 1;
    top.ParseA(row.text, 1, &code);
    EXPECT_EQ(code, row.topCode);
    if (code == 0) {
      EXPECT_EQ(Compact(top), row.text);
    }
  }
}

TEST(Writer, Pretty) {
  struct Row {
    const char* input;
    const char* output;
  };
  const Row rows[] = {
      {R"({"a":1,"b":[1,{"c":2}]})",
       "{\r\n\t\"a\":1,\r\n\t\"b\":[1,{\r\n\t\t\t\"c\":2\r\n\t\t}]\r\n}"},
      {R"({"a":[{"b":1}]})", "{\r\n\t\"a\":[{\r\n\t\t\t\"b\":1\r\n\t\t}]\r\n}"},
      {"{}", "{\r\n}"},
      {R"({"a":{}})", "{\r\n\t\"a\":{\r\n\t}\r\n}"},
      {"[1,[2]]", "[1,[2]]"},
  };
  for (const Row& row : rows) EXPECT_EQ(Parsed(row.input).ToJsonA("", true), row.output);
}

TEST(Writer, EscapeOff) {
  JsonObject document = Parsed(R"({"k\"/":"a\"b\\c\td"})");
  EXPECT_EQ(document.ToJsonA("", false, false), "{\"k\"/\":\"a\"b\\c\td\"}");
  EXPECT_EQ(document.ToJsonA("", false, true), R"({"k\"\/":"a\"b\\c\td"})");
  // A text longer than the writer's piece goes out in pieces, raw as well.
  std::string text = testing::Cat({std::string(1500, 'x'), "\\\"/", std::string(1500, 'y')});
  JsonObject longText = Parsed(testing::Cat({"[\"", text, "\"]"}));
  EXPECT_EQ(longText.ToJsonA("", false, false),
            testing::Cat({"[\"", std::string(1500, 'x'), "\"/", std::string(1500, 'y'), "\"]"}));
}

TEST(Writer, SmallCapacityGrows) {
  JsonObject document = Parsed(R"({"key":"a long enough value to grow a tiny buffer"})");
  for (std::int32_t capacity : {-5, 0, 1, 3, 100000}) {
    EXPECT_EQ(document.ToJsonA("", false, true, capacity),
              R"({"key":"a long enough value to grow a tiny buffer"})");
  }
}

// Number literals keep their text whatever their length, also past the writer's own buffer.
TEST(Writer, LongNumberLiteralsWrittenExactly) {
  const std::string literals[] = {
      std::string(4095, '7'),
      std::string(4096, '7'),
      std::string(4097, '7'),
      std::string(5000, '9'),
      testing::Cat({"0.", std::string(20000, '1')}),
      testing::Cat({"-1.5e", std::string(9000, '0'), "1"}),
  };
  for (const std::string& literal : literals) {
    SCOPED_TRACE(literal.size());
    JsonObject document = Parsed(testing::Cat({"{\"n\":", literal, ",\"a\":[", literal, "]}"}));
    std::string nested = testing::Cat({"{\"n\":", literal, ",\"a\":[", literal, "]}"});
    EXPECT_EQ(document.ToJsonA(), nested);
    EXPECT_TRUE(document.ToJsonW() == testing::U(nested));
    std::string pretty =
        testing::Cat({"{\r\n\t\"n\":", literal, ",\r\n\t\"a\":[", literal, "]\r\n}"});
    EXPECT_EQ(document.ToJsonA("", true), pretty);
    EXPECT_TRUE(document.ToJsonW(u"", true) == testing::U(pretty));
    EXPECT_EQ(document.ToJsonA("n"), literal);
    EXPECT_EQ(document.GetNumberTextA("a[0]"), literal);
    // A top-level number keeps the whole text, the blanks behind it too.
    std::string top = testing::Cat({literal, std::string(5000, ' ')});
    JsonObject scalar = Parsed(top);
    EXPECT_EQ(scalar.ToJsonA(), top);
    EXPECT_TRUE(scalar.ToJsonW(u"", true) == testing::U(top));
  }
}

// Short literals, most of them kept in the node without a text: each written back as read and
// read as its value, at the edges of what fits (18 digits, below 2^57) and just past them.
TEST(Writer, ShortNumberLiteralsKeptExactly) {
  struct Row {
    const char* literal;
    double value;
    std::int64_t int64;
  };
  const Row rows[] = {
      {"0", 0, 0},
      {"-0", 0, 0},
      {"0.0", 0, 0},
      {"-0.5", -0.5, 0},
      {"00", 0, 0},
      {"-012", -12, -12},
      {"1.", 1, 1},
      {".5", 0.5, 0},
      {"1.50", 1.5, 1},
      {"0.000123", 0.000123, 0},
      {"-65.613616999999977", -65.613616999999977, -65},
      {"123456789012345678", 123456789012345678.0, 123456789012345678},
      {"144115188075855871", 144115188075855871.0, 144115188075855871},
      {"144115188075855872", 144115188075855872.0, 144115188075855872},
      {"1234567890123456789", 1234567890123456789.0, 1234567890123456789},
      {"0.00000000000000001", 1e-17, 0},
      {"0.000000000000000001", 1e-18, 0},
      {"9007199254740993.5", 9007199254740993.5, 9007199254740994},
      {"1e5", 1e5, 100000},
      {"-1.5E-3", -1.5e-3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.literal);
    std::string text = testing::Cat({"[", row.literal, ",{\"n\":", row.literal, "}]"});
    JsonObject document = Parsed(text);
    EXPECT_EQ(document.ToJsonA(), text);
    EXPECT_EQ(document.GetNumberTextA("[1].n"), row.literal);
    EXPECT_EQ(document.GetDoubleA("[0]"), row.value);
    EXPECT_EQ(document.GetInt64A("[1].n"), row.int64);
  }
  JsonObject document = Parsed("[-0.0]");
  EXPECT_TRUE(std::signbit(document.GetDoubleA("[0]")));
}

// Integers are written from their packed form a pair of digits at a time: each count of
// digits, at its first and last value, with both signs.
TEST(Writer, PackedIntegersOfEveryLength) {
  std::string text = "[0,-0";
  for (std::uint64_t power = 10; power <= 100000000000000000; power *= 10) {
    for (std::uint64_t value : {power - 1, power, power + 1}) {
      std::string digits = std::to_string(value);
      text.append(",").append(digits).append(",-").append(digits);
    }
  }
  text += "]";
  EXPECT_EQ(Parsed(text).ToJsonA(), text);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Benchmark documents are UTF-8; widen them to UTF-16 by hand (BMP and surrogate pairs).
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) code = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// Makes nodes of every container below root (a parsed one is read from its text's cells until
// something needs its children).
void MakeNodes(const JsonNode& root) {
  std::vector<JsonNode> stack{root}, children;
  while (!stack.empty()) {
    JsonNode node = stack.back();
    stack.pop_back();
    node.GetChildrenW(u"", children);
    stack.insert(stack.end(), children.begin(), children.end());
    children.clear();
  }
}

// A fresh parse is written from the text's cells, a tree of nodes by the node walk: both write
// the same, compact and pretty, escaped or not, also when only some containers are nodes.
TEST(Writer, ParsedCellsWriteAsNodes) {
  const char16_t* texts[] = {
      uR"({"a":[1,-2.50,3e5,12345678901234567890,true,false,null],"bb":{}})",
      uR"([[],{},[{}],[[[]]],{"k":{"k":[]}}])",
      uR"({"short":"abc","seven":"abcdefg","eight":"abcdefgh","long key of many units":"x"})",
      uR"(["\n\t\"\\\/\u00e9\u4e2d","\u0000x","a\/b",""])",
      u"[\"\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\",{\"\u00e9\":\"\u00e9\"}]",
      uR"( { "a" : [ 1 , { "b" : [ 2 , [ ] ] } ] , "c" : "d" } )",
  };
  for (std::size_t k = 0; k < std::size(texts); ++k) {
    SCOPED_TRACE(testing::Cat({"text ", std::to_string(k)}));
    JsonObject parsed = Parsed(texts[k]);
    std::u16string forms[4] = {parsed.ToJsonW(), parsed.ToJsonW(u"", true),
                               parsed.ToJsonW(u"", false, false), parsed.ToJsonW(u"", true, false)};
    // Only the first level as nodes, then all.
    std::vector<JsonNode> children;
    parsed.GetChildrenW(u"", children);
    EXPECT_TRUE(parsed.ToJsonW(u"", true) == forms[1]);
    MakeNodes(parsed);
    EXPECT_TRUE(parsed.ToJsonW() == forms[0]);
    EXPECT_TRUE(parsed.ToJsonW(u"", true) == forms[1]);
    EXPECT_TRUE(parsed.ToJsonW(u"", false, false) == forms[2]);
    EXPECT_TRUE(parsed.ToJsonW(u"", true, false) == forms[3]);
  }
}

TEST(Writer, RoundTripOfBenchmarkDocuments) {
  for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
    SCOPED_TRACE(name);
    std::string raw = ReadFile(testing::Cat({KESTRAVE_BENCH_DATA, "/", name}));
    if (raw.empty()) GTEST_SKIP() << "benchmark documents not found at " << KESTRAVE_BENCH_DATA;
    JsonObject first;
    std::int32_t code = 99;
    ASSERT_TRUE(first.ParseW(FromUtf8(raw), 1, &code)) << code;
    std::u16string once = first.ToJsonW();
    JsonObject second;
    ASSERT_TRUE(second.ParseW(once, 1, &code)) << code;
    EXPECT_TRUE(second.ToJsonW() == once);
    std::u16string pretty = second.ToJsonW(u"", true);
    EXPECT_EQ(pretty.size() > once.size(), true);
    // Written from the cells and from nodes alike.
    MakeNodes(second);
    EXPECT_TRUE(second.ToJsonW() == once);
    EXPECT_TRUE(second.ToJsonW(u"", true) == pretty);
  }
}

}  // namespace
}  // namespace kestrave::json
