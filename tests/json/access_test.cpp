// Paths, readings per kind, setters and the building of members.
#include <gtest/gtest.h>

#include <string>

#include "json_test_util.h"

namespace kestrave::json {
namespace {

using testing::Compact;
using testing::Parsed;

// A number can be read as text and as an integer, while a missing member reads as empty text of
// kind kAbsent. The empty path has no text here, the root being an object, and ExistsA answers
// false for it. A path that goes on below a number finds nothing.
TEST(Access, FileTransferAnswer) {
  JsonObject document;
  ASSERT_TRUE(document.ParseA(R"({"downloadurl":"abc","size":10})"));
  EXPECT_EQ(document.GetTextA("downloadurl"), "abc");
  EXPECT_EQ(document.GetTextA("size"), "10");
  EXPECT_EQ(document.GetInt32A("size"), 10);
  EXPECT_EQ(document.GetTextA("missing"), "");
  EXPECT_EQ(document.GetTextW(u"missing"), u"");
  EXPECT_EQ(document.GetTypeA("missing"), kAbsent);
  EXPECT_EQ(document.GetTextA(""), "");
  EXPECT_FALSE(document.ExistsA(""));
  EXPECT_TRUE(document.ExistsA("size"));
  EXPECT_FALSE(document.ExistsA("size.x"));
}

// A path's last member of a small object that nobody has read yet is read from the parsed text
// without making the object's members nodes: the same texts as after they are made.
TEST(Access, TextsOfAFreshParseAreThoseOfItsNodes) {
  const char* text =
      R"({"s":"seven u","long":"a text of more units","esc":"a\"b\u4e2d","i":-12,"d":2.5,)"
      R"("big":12345678901234567890,"e":1e5,"z":-0,"t":true,"f":false,"n":null,"o":{"k":"v"},)"
      R"("a":[1],"gbk":"中文","empty":""})";
  const char* paths[] = {"s", "long", "esc", "i", "d",       "big", "e",   "z",     "t",  "f",
                         "n", "o",    "o.k", "a", "missing", "s.x", "gbk", "empty", "[0]"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    JsonObject fresh = Parsed(text), unfolded = Parsed(text);
    ASSERT_EQ(unfolded.GetTypeA("o"), kObject);  // makes the root's members nodes
    EXPECT_EQ(fresh.GetTextA(path), unfolded.GetTextA(path));
    JsonObject wide = Parsed(text);
    const std::u16string units(path, path + std::char_traits<char>::length(path));
    EXPECT_EQ(wide.GetTextW(units), unfolded.GetTextW(units));
  }
}

// Path expressions against one document.
TEST(Access, ReadPaths) {
  // Members can be reached by position in the order written, so "[3]" is the fourth one, whose key
  // is a\b. Key and path each escape the backslash: the raw JSON "a\\b" is the key a\b, and the
  // literal "a\\\\b" is the path a\\b, which names it. A path needs \. for a dot inside a key.
  // Empty steps are skipped, so "a..b[0]" equals "a.b[0]", while positions that are negative,
  // missing or past the end read as empty.
  JsonObject document = Parsed(R"({"a":{"b":[10,{"c":"deep"}]},"x":[[1,2],[3]],)"
                               R"("a.b":"dotted","a\\b":"slashed","b":"bee"})");
  struct Row {
    const char* path;
    const char* text;
  };
  const Row rows[] = {
      {"a.b[0]", "10"},    {"a.b[1].c", "deep"},  {"x[0][1]", "2"},
      {"x[1][0]", "3"},    {"x[2]", ""},          {"x[-1]", ""},
      {"x[]", ""},         {"a..b[0]", "10"},     {".a.b[0].", "10"},
      {"a\\.b", "dotted"}, {"a\\\\b", "slashed"}, {"a]b", "bee"},
      {"[0].b[0]", "10"},  {"[3]", "slashed"},    {"a.b.c", ""},
      {"x.y", ""},         {"a.b[1][0]", "deep"}, {"b[0]", ""},
      {".", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(document.GetTextA(row.path), row.text) << row.path;
  // A lone dot leaves no step to take and so stays at the root; its text in the table is empty
  // because an object has none.
  EXPECT_EQ(document.GetTypeA("."), kObject);
}

// Reads every kind through every getter. Fractions are cut towards zero, so -2.9 gives -2. 64-bit
// readings stop at the limits, and the 32-bit reading is the low half of the 64-bit one:
// 4294967296 is 2^32 and gives 0, INT64_MAX gives -1. For numbers the truth value follows that
// 32-bit result, so 4294967296 and 1e-8 are false. A text yields its leading number, 12.5 for
// "12.5kg", but no number text, and reads as false.
TEST(Access, ReadingsPerKind) {
  JsonObject document =
      Parsed(R"({"d":-2.9,"i":4294967296,"t":true,"f":false,"s":"12.5kg","n":null,"a":[1],)"
             R"("o":{},"tiny":1e-8,"big":1e300,"neg":"-7x","one":1,)"
             // Integers at and beyond the 64-bit limits: their doubles are the numbers written.
             R"("huge":123456789012345678901234,"low":-123456789012345678901234,)"
             R"("max":9223372036854775807,"over":9223372036854775808,)"
             R"("min":-9223372036854775808,"under":-9223372036854775809,)"
             R"("plus":+18446744073709551616})");
  struct Row {
    const char* path;
    const char* text;
    const char* numberText;
    bool boolean;
    double number;
    std::int64_t int64;
    std::int32_t int32;
  };
  // The doubles of "max" and "over" are both 2^63, so only their texts tell these two rows apart.
  // Number texts come back as written, including the plus sign and the exponent form.
  const Row rows[] = {
      {"d", "-2.9", "-2.9", true, -2.9, -2, -2},
      {"i", "4294967296", "4294967296", false, 4294967296.0, 4294967296LL, 0},
      {"t", "true", "true", true, 1, 1, 1},
      {"f", "false", "false", false, 0, 0, 0},
      {"s", "12.5kg", "", false, 12.5, 12, 12},
      {"n", "", "", false, 0, 0, 0},
      {"a", "", "", false, 0, 0, 0},
      {"o", "", "", false, 0, 0, 0},
      {"tiny", "1e-8", "1e-8", false, 1e-8, 0, 0},
      {"big", "1e300", "1e300", true, 1e300, INT64_MAX, -1},
      {"neg", "-7x", "", false, -7, -7, -7},
      {"one", "1", "1", true, 1, 1, 1},
      {"huge", "123456789012345678901234", "123456789012345678901234", true, 1.2345678901234569e23,
       INT64_MAX, -1},
      {"low", "-123456789012345678901234", "-123456789012345678901234", false,
       -1.2345678901234569e23, INT64_MIN, 0},
      {"max", "9223372036854775807", "9223372036854775807", true, 9223372036854775807.0, INT64_MAX,
       -1},
      {"over", "9223372036854775808", "9223372036854775808", true, 9223372036854775808.0, INT64_MAX,
       -1},
      {"min", "-9223372036854775808", "-9223372036854775808", false, -9223372036854775808.0,
       INT64_MIN, 0},
      {"under", "-9223372036854775809", "-9223372036854775809", false, -9223372036854775809.0,
       INT64_MIN, 0},
      {"plus", "+18446744073709551616", "+18446744073709551616", true, 18446744073709551616.0,
       INT64_MAX, -1},
      {"missing", "", "", false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(document.GetTextA(row.path), row.text);
    EXPECT_EQ(document.GetNumberTextA(row.path), row.numberText);
    EXPECT_EQ(document.GetBoolA(row.path), row.boolean);
    EXPECT_EQ(document.GetDoubleA(row.path), row.number);
    EXPECT_EQ(document.GetInt64A(row.path), row.int64);
    EXPECT_EQ(document.GetInt32A(row.path), row.int32);
  }
}

// One member is overwritten with kind after kind, so each setter has to replace both the value and
// the type left by the one before.
TEST(Access, SetterLiterals) {
  JsonObject document;
  document.ResetA();
  struct Row {
    double value;
    const char* literal;
  };
  // The literal has at most 13 significant digits and a three-digit exponent: 123456789012345
  // becomes 1.234567890123e+014 and loses its last two digits in the text.
  const Row rows[] = {
      {0.1, "0.1"}, {1e20, "1e+020"}, {123456789012345.0, "1.234567890123e+014"}, {0.5, "0.5"}};
  for (const Row& row : rows) {
    ASSERT_TRUE(document.SetDoubleA("v", row.value));
    EXPECT_EQ(document.GetTypeA("v"), kDouble);
    EXPECT_EQ(document.GetNumberTextA("v"), row.literal);
    EXPECT_EQ(document.GetDoubleA("v"), row.value);  // the value is kept beyond its text
  }
  // The text of this value is cut to 0.1234567890123, as the last check of the test shows, yet the
  // double read back is the one that was set.
  document.SetDoubleA("p", 0.123456789012345678);
  EXPECT_EQ(document.GetDoubleA("p"), 0.123456789012345678);
  document.SetInt64A("v", INT64_MIN);
  EXPECT_EQ(document.GetTextA("v"), "-9223372036854775808");
  EXPECT_EQ(document.GetInt64A("v"), INT64_MIN);
  document.SetInt32A("v", -5);
  EXPECT_EQ(document.GetTypeA("v"), kInteger);
  EXPECT_EQ(document.GetInt64A("v"), -5);
  document.SetBoolA("v", 0);
  EXPECT_EQ(Compact(document, "v"), "false");
  document.SetNullA("v");
  EXPECT_EQ(document.GetTypeA("v"), kNull);
  document.SetStringW(u"v", u"\u4e2d");
  // The W setter takes UTF-16 and the A getter returns GBK, in which U+4E2D is the two bytes D6
  // D0.
  EXPECT_EQ(document.GetTextA("v"), "\xd6\xd0");
  // "v" still comes before "p" although it was set again later: overwriting a member keeps its
  // place.
  EXPECT_EQ(Compact(document), "{\"v\":\"\xd6\xd0\",\"p\":0.1234567890123}");
}

// Writing creates what the path lacks and replaces what does not fit. "a.b[2]" on an empty object
// makes an object, an array and two nulls before the 7. A text or an object in the way gives place
// to the kind the next step needs. On an array, "[]" and a negative position both append.
TEST(Access, MakingPaths) {
  struct Row {
    const char* start;
    const char* path;
    const char* result;
  };
  // An object turned into an array loses its members. At the root "[]" then yields just [7], but
  // for the nested x with three members the 7 lands at position 3, behind three nulls.
  const Row rows[] = {
      {"{}", "a.b[2]", R"({"a":{"b":[null,null,7]}})"},
      {R"({"a":[1,2,3,4,5]})", "a", R"({"a":7})"},
      {R"({"x":"s"})", "x.y", R"({"x":{"y":7}})"},
      {R"({"a":1,"b":2})", "[0]", "[7]"},
      {R"({"a":1,"b":2})", "[]", "[7]"},
      {R"({"x":{"a":1,"b":2,"c":3}})", "x[]", R"({"x":[null,null,null,7]})"},
      {"[1]", "[]", "[1,7]"},
      {"[1]", "[-5]", "[1,7]"},
      {"[1]", "[3]", "[1,null,null,7]"},
      {R"({"a":[1]})", "a[]", "{\"a\":[1,7]}"},
      {"{}", "a\\.b", R"({"a.b":7})"},
      {"{}", "", "7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Cat({row.start, " ", row.path}));
    JsonObject document = Parsed(row.start);
    EXPECT_TRUE(document.SetInt32A(row.path, 7));
    EXPECT_EQ(Compact(document), row.result);
  }
  JsonObject document = Parsed("{}");
  document.SetInt32A("a.b[2]", 7);
  // Counts the nulls that fill the gap: setting position 2 makes three elements.
  EXPECT_EQ(document.GetCountA("a.b"), 3);
}

// Reading by position leaves an object as it is, but writing by position turns it into an array:
// the final document is [null] and both members are gone. The reads therefore come first.
TEST(Access, ItemsOfObjectsByPosition) {
  JsonObject document = Parsed(R"({"a":1,"b":2})");
  EXPECT_EQ(Compact(document.GetItemA("", 0)), "1");
  EXPECT_EQ(document.GetKeyA("[1]"), "b");
  EXPECT_TRUE(document.SetNullA("[0]"));
  EXPECT_EQ(Compact(document), "[null]");
}

TEST(Access, HandlesOnOtherNodes) {
  JsonObject document = Parsed(R"({"a":{"b":[1,{"c":2}]}})");
  // The path exists already, so this returns a handle on the node in place and creates nothing.
  JsonNode c = document.GetOrCreateA("a.b[1].c");
  EXPECT_EQ(c.GetKeyA(""), "c");
  JsonNode parent = c.GetParentA("");
  EXPECT_EQ(Compact(parent), R"({"c":2})");
  // Array elements have no key, so the object at position 1 answers with an empty one, while its
  // parent, the array, is a member and answers "b".
  EXPECT_EQ(parent.GetKeyA(""), "");
  EXPECT_EQ(parent.GetParentA("").GetKeyA(""), "b");
  // The root has no parent and "zz" does not exist; both give an unbound handle.
  EXPECT_FALSE(document.GetParentA("").IsBound());
  EXPECT_FALSE(document.GetParentA("zz").IsBound());
  EXPECT_EQ(Compact(document.GetMemberA("a", "b")), R"([1,{"c":2}])");
  // a.b is an array, so it has no member to find by name, even though one of its elements has a
  // "c".
  EXPECT_FALSE(document.GetMemberA("a.b", "c").IsBound());
  // Writing through a member handle changes the document.
  c.SetStringA("", "x");
  EXPECT_EQ(document.GetTextA("a.b[1].c"), "x");
  // Missing steps are created as objects and the last one as null, so the handle is bound at once.
  JsonNode made = document.GetOrCreateA("new.path");
  EXPECT_TRUE(made.IsBound());
  EXPECT_EQ(document.GetTypeA("new.path"), kNull);
}

// Handles remember their tree's allocator and hand it on to the handles they make; each one
// must write into its own tree, also after its document was reset, moved or parsed into.
TEST(Access, HandlesWriteIntoTheirOwnTree) {
  // Both documents have the same shape, so a write that reached the wrong tree would succeed there
  // and show only when both are compared.
  JsonObject first = Parsed(R"({"a":{"b":{}}})");
  JsonObject second = Parsed(R"({"a":{"b":{}}})");
  JsonNode inFirst = first.GetMemberA("a", "b");
  // Goes down to b and back up to a, so this handle was made by another handle and not by the
  // document.
  JsonNode inSecond = second.GetOrCreateA("a.b").GetParentA("");
  EXPECT_TRUE(inFirst.SetJsonA("x", R"({"k":1})"));
  // Writes through two more handles in a row: the new array's, and that of the element appended to
  // it, which starts as 0.
  EXPECT_TRUE(inSecond.AddMemberA("b", "y", kArray).AppendElementA("", kInteger).IsBound());
  EXPECT_EQ(Compact(first), R"({"a":{"b":{"x":{"k":1}}}})");
  EXPECT_EQ(Compact(second), R"({"a":{"b":{"y":[0]}}})");

  JsonObject moved = std::move(first);
  // Clone gives a second handle on the same tree, not a copy: the "n" set through it appears in
  // `moved` below.
  EXPECT_TRUE(moved.Clone().SetInt32A("n", 1));
  // The object that was moved from is used again with a tree of its own; its write must not reach
  // the one now held by `moved`.
  EXPECT_TRUE(first.ParseA("[]"));
  EXPECT_TRUE(first.Clone().SetInt32A("[0]", 2));
  // Takes one document through closing, parsing and resetting. The "z" written before ResetA must
  // be gone at the end, and the handle cloned afterwards must write into the new tree.
  second.Close();
  EXPECT_TRUE(second.ParseA("{}"));
  EXPECT_TRUE(second.SetJsonA("z", "[3]"));
  EXPECT_TRUE(second.ResetA());
  EXPECT_TRUE(second.Clone().SetStringA("s", "t"));
  EXPECT_EQ(Compact(moved), R"({"a":{"b":{"x":{"k":1}}},"n":1})");
  EXPECT_EQ(Compact(first), "[2]");
  EXPECT_EQ(Compact(second), R"({"s":"t"})");

  // A walk down a deep tree, changing every level through a handle on it.
  std::string deep;
  // Builds 2000 objects, one inside the other, with a 0 in the innermost.
  for (int i = 0; i < 2000; ++i) deep += "{\"k\":";
  JsonObject nested = Parsed(deep + "0" + std::string(2000, '}'));
  JsonNode level = nested.Clone();
  // "v" is added behind "k", so position 0 still leads one level down after the write. The 1999
  // steps set v to 0 up to 1998 and end on the innermost object, which stays untouched; its parent
  // holds 1998.
  for (int i = 0; i < 1999; ++i, level = level.GetItemA("", 0))
    ASSERT_TRUE(level.SetInt32A("v", i));
  EXPECT_EQ(Compact(level), R"({"k":0})");
  EXPECT_EQ(level.GetParentA("").GetInt32A("v"), 1998);
}

// Adding a key that exists replaces its value by the default of the given kind and keeps its
// place, so b becomes null between a and c.
TEST(Access, BuildingMembers) {
  JsonObject document = Parsed(R"({"a":1,"b":2,"c":3})");
  JsonNode added = document.AddMemberA("", "b", kNull);
  ASSERT_TRUE(added.IsBound());
  EXPECT_EQ(added.GetTypeA(""), kNull);
  EXPECT_EQ(Compact(document), R"({"a":1,"b":null,"c":3})");
  EXPECT_TRUE(document.AddMemberA("", "d", kArray).IsBound());
  EXPECT_TRUE(document.InsertMemberA("", 0, "first", kInteger).IsBound());
  EXPECT_EQ(Compact(document), R"({"first":0,"a":1,"b":null,"c":3,"d":[]})");
  // The object has five members here, so position 6 is refused, while 5, just behind the last one,
  // is accepted below. A refused insertion leaves the object unchanged.
  EXPECT_FALSE(document.InsertMemberA("", 6, "late", kNull).IsBound());
  EXPECT_FALSE(document.InsertMemberA("", -1, "neg", kNull).IsBound());
  EXPECT_TRUE(document.InsertMemberA("", 5, "last", kNull).IsBound());
  // An existing key keeps its place whatever the position.
  EXPECT_TRUE(document.InsertMemberA("", 99, "a", kString).IsBound());
  EXPECT_EQ(Compact(document), R"({"first":0,"a":"","b":null,"c":3,"d":[],"last":null})");
  // 9 is no kind of value, so no member is added.
  EXPECT_FALSE(document.AddMemberA("", "bad", 9).IsBound());
  // The path "n" does not exist yet and is created as an object to take the member.
  EXPECT_TRUE(document.AddMemberA("n", "k", kBoolean).IsBound());
  EXPECT_EQ(Compact(document, "n"), R"({"k":false})");
}

TEST(Access, RemovingMembers) {
  JsonObject document = Parsed(R"({"a":1,"b":2})");
  EXPECT_TRUE(document.RemoveMemberA("", "a"));
  EXPECT_FALSE(document.RemoveMemberA("", "a"));
  // Nothing is removed and the answer is false, yet the path is created as it is for a write: the
  // next check finds p with a null q.
  EXPECT_FALSE(document.RemoveMemberA("p.q", "k"));
  EXPECT_EQ(Compact(document), R"({"b":2,"p":{"q":null}})");
  EXPECT_TRUE(document.RemoveMemberW(u"", u"b"));
}

// Making an object or array of an existing member drops its contents but keeps its key and place.
TEST(Access, MakeObjectArrayAndClear) {
  JsonObject document = Parsed(R"({"a":[1,2],"b":{"c":1}})");
  EXPECT_TRUE(document.MakeObjectA("a"));
  // The 2 adds no elements: the array is empty in the check below.
  EXPECT_TRUE(document.MakeArrayA("b", 2));
  EXPECT_EQ(Compact(document), R"({"a":{},"b":[]})");
  document.SetInt32A("b[4]", 1);
  EXPECT_EQ(Compact(document, "b"), "[null,null,null,null,1]");
  // Clearing keeps the kind: the array stays an array, and the root further down stays an object.
  document.ClearA("b");
  EXPECT_EQ(document.GetTypeA("b"), kArray);
  EXPECT_EQ(Compact(document, "b"), "[]");
  document.ClearW(u"");
  EXPECT_EQ(Compact(document), "{}");
}

// The parsed value takes the place of the old one under the same key, and a number keeps its
// spelling, so 1.50 does not become 1.5.
TEST(Access, SetJson) {
  JsonObject document = Parsed(R"({"a":1,"b":2})");
  EXPECT_TRUE(document.SetJsonA("a", R"({"x":[1,2]})"));
  EXPECT_EQ(Compact(document), R"({"a":{"x":[1,2]},"b":2})");
  EXPECT_EQ(document.GetKeyA("a"), "a");
  EXPECT_TRUE(document.SetJsonA("b", "1.50"));
  EXPECT_EQ(Compact(document, "b"), "1.50");
  // A failed parse does not restore the old value: a held an object and is now an empty array. An
  // empty text, tried next, fails as well but leaves b as it was.
  EXPECT_FALSE(document.SetJsonA("a", "[1,"));
  EXPECT_EQ(Compact(document, "a"), "[]");
  EXPECT_FALSE(document.SetJsonW(u"b", u""));
  EXPECT_EQ(Compact(document, "b"), "1.50");
}

// The same nodes are reached through UTF-16 paths and through GBK ones: U+540D is C3 FB in GBK and
// U+503C is D6 B5.
TEST(Access, WideForms) {
  JsonObject document = Parsed(u"{\"\u540d\":{\"k\":[1,\"\u503c\"]}}");
  EXPECT_EQ(document.GetTextW(u"\u540d.k[1]"), u"\u503c");
  EXPECT_EQ(document.GetTextA("\xc3\xfb.k[1]"), "\xd6\xb5");
  EXPECT_EQ(document.GetKeyW(u"[0]"), u"\u540d");
  EXPECT_EQ(document.GetTypeW(u"\u540d.k"), kArray);
  EXPECT_EQ(document.GetCountW(u"\u540d.k"), 2);
  EXPECT_TRUE(document.ExistsW(u"\u540d"));
  EXPECT_EQ(document.GetInt32W(u"\u540d.k[0]"), 1);
  EXPECT_TRUE(document.SetInt64W(u"\u540d.n", 5));
  EXPECT_EQ(document.GetNumberTextW(u"\u540d.n"), u"5");
  EXPECT_EQ(document.GetMemberW(u"", u"\u540d").GetCountW(u""), 2);
  // A W path ends at its first NUL unit, as the A path does once converted.
  const std::u16string_view withNul(u"\u540d.k\0[1]", 8);
  // The array itself, and not the text at position 1, shows that "[1]" was ignored. With the NUL
  // in front, as in the next check, the path is empty and means the root.
  EXPECT_EQ(document.GetTypeW(withNul), kArray);
  EXPECT_EQ(document.GetTypeW(std::u16string_view(u"\0x", 2)), kObject);
  // Writing cuts the path at the same place, so the text replaces the whole array and not its
  // second element.
  EXPECT_TRUE(document.SetStringW(withNul, u"s"));
  EXPECT_EQ(document.GetTextW(u"\u540d.k"), u"s");
}

}  // namespace
}  // namespace kestrave::json
