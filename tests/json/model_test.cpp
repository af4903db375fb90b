// The tree under the handles: member tables, lists, clearing and copying; number texts; texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "json/number.h"
#include "json/platform.h"
#include "json/tape.h"
#include "json/tree.h"
#include "json_test_util.h"

namespace kestrave::json {
namespace {

using namespace detail;
using testing::Compact;

// The table of an object as nodes (a parsed container becomes nodes when it is first read).
MemberTable* TableOf(const JsonNode& handle) { return detail::TableOf(handle.GetNode()); }
// The node of a handle as nodes, unfolded first when it is still a parsed, untouched container.
ValueNode* NodeForm(const JsonNode& handle) {
  // The handle may still name a parsed container that was never read, which has no node fields to
  // look at. Callers that check for cells need it unfolded first.
  ValueNode* node = handle.GetNode();
  if (IsLazy(node)) {
    // The unfolding happens inside the assertion, so dropping this line would leave the node lazy
    // and the checks made on the result meaningless.
    EXPECT_TRUE(Unfold(node));
  }
  return node;
}

// A change made to a parsed document (with a second document to copy from) and the text after.
struct ChangeRow {
  const char* change;
  // A plain function pointer, so the lambdas in the tables capture nothing: whatever a change
  // needs comes in through the document, which it edits in place, and the second document, which
  // it may only read.
  void (*apply)(JsonObject& document, const JsonObject& other);
  const char* result;
};

// The mask keeps the low 31 bits, so the remainder is a valid bucket index whatever the top bit of
// a hash is. Here 451470123 is already below 2^31, and it leaves 5 when divided by 11, the bucket
// count of a new full table.
TEST(Tree, KeyHash) {
  EXPECT_EQ(HashKey(u"a", 1), 97);
  EXPECT_EQ(HashKey(u"downloadurl", 11), 451470123);
  EXPECT_EQ((HashKey(u"downloadurl", 11) & 0x7FFFFFFF) % 11, 5);
}

// Eight members fill a table of 11 buckets exactly to its threshold of 8. The ninth takes it to 23
// buckets (2 * 11 + 1) and a threshold of 17. The written text must still list the keys in the
// order they were added.
TEST(Tree, MemberTableGrowsAndKeepsOrder) {
  JsonObject document;
  document.ResetA();
  std::string expected = "{";
  for (int i = 0; i < 8; ++i) {
    document.SetInt32A(testing::Cat({"k", std::to_string(i)}), i);
    expected += testing::Cat({i ? ",\"k" : "\"k", std::to_string(i), "\":", std::to_string(i)});
  }
  EXPECT_EQ(TableOf(document)->bucketCount, 11);
  EXPECT_EQ(TableOf(document)->threshold, 8);
  document.SetInt32A("k8", 8);
  EXPECT_EQ(TableOf(document)->bucketCount, 23);
  EXPECT_EQ(TableOf(document)->threshold, 17);
  EXPECT_EQ(Compact(document), testing::Cat({expected, ",\"k8\":8}"}));
  // Reading by key goes through the regrown buckets, which the written text alone would not prove:
  // a member lost from its chain could still stand in the order list.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(document.GetInt32A(testing::Cat({"k", std::to_string(i)})), i);
}

// Small parsed objects have no buckets until they grow past sixteen members.
TEST(Tree, SmallParsedObjectsGrowBuckets) {
  // The text holds k1 three times: first with -1, then with 1 from the loop, then with 1 at the
  // end. That is sixteen members in the text but fourteen distinct keys, k0 to k13, with k1 in
  // first place.
  std::string text = R"({"o":{"k1":-1,)";
  for (int i = 0; i < 14; ++i)
    text += testing::Cat({"\"k", std::to_string(i), "\":", std::to_string(i), ","});
  text += R"("k1":1}})";
  JsonObject document = testing::Parsed(text);
  JsonNode object = document.GetMemberA("", "o");
  EXPECT_TRUE(IsCompact(TableOf(object)));
  // While the table is compact its buckets are asked for through BucketsOf; the buckets field is
  // read directly further down, once the table is a full one.
  EXPECT_EQ(BucketsOf(TableOf(object)), nullptr);
  EXPECT_EQ(document.GetCountA("o"), 14);
  EXPECT_EQ(document.GetInt32A("o.k1"), 1);
  EXPECT_EQ(document.GetKeyA("o[0]"), "k1");  // a repeated key keeps the first place
  EXPECT_TRUE(document.RemoveMemberA("o", "k3"));
  // The second removal finds nothing and must say so, leaving the count at 13.
  EXPECT_FALSE(document.RemoveMemberA("o", "k3"));
  document.SetInt32A("o.k0", 10);
  EXPECT_TRUE(IsCompact(TableOf(object)));  // a replaced member keeps the compact table
  EXPECT_EQ(document.GetCountA("o"), 13);
  document.SetInt32A("o.n1", 11);  // an added one makes it a full table
  EXPECT_FALSE(IsCompact(TableOf(object)));
  // Thirteen members were left after k3 went, and n1 makes fourteen. Being a full table does not
  // yet mean having buckets: those wait for the seventeenth member.
  EXPECT_EQ(TableOf(object)->count, 14);
  document.SetInt32A("o.n2", 12);
  document.SetInt32A("o.n3", 13);
  EXPECT_EQ(TableOf(object)->buckets, nullptr);
  EXPECT_EQ(document.GetCountA("o"), 16);
  // This is the seventeenth member, the first one past the limit of sixteen. The buckets are made
  // now, with room for all members so far, so the count starts at 23 and not at 11.
  document.SetInt32A("o.n4", 14);
  EXPECT_EQ(TableOf(object)->bucketCount, 23);
  EXPECT_EQ(document.GetCountA("o"), 17);
  // The keys cover members from the parse and members added before and with the buckets, as each
  // of them has to be found through the new buckets.
  for (const char* key : {"k0", "k1", "k2", "k4", "k13", "n1", "n2", "n3", "n4"}) {
    EXPECT_TRUE(document.ExistsA(testing::Cat({"o.", key}))) << key;
  }
  EXPECT_EQ(document.GetInt32A("o.k0"), 10);
  EXPECT_FALSE(document.ExistsA("o.k3"));
  std::string big = "{";
  // Seventeen members in the text itself, m0 to m16, so the table gets its buckets without any
  // member being added later.
  for (int i = 0; i < 17; ++i) big += testing::Cat({i ? ",\"m" : "\"m", std::to_string(i), "\":1"});
  JsonObject large = testing::Parsed(big + "}");
  EXPECT_NE(TableOf(large)->buckets, nullptr);
  EXPECT_EQ(large.GetInt32A("m16"), 1);
}

// The new value is of another kind than the old one, yet the member is replaced in its place: the
// order stays a, b, c and no fourth member appears.
TEST(Tree, PutUnderExistingKeyKeepsPosition) {
  JsonObject document = testing::Parsed(R"({"a":1,"b":2,"c":3})");
  document.SetStringA("b", "x");
  EXPECT_EQ(Compact(document), R"({"a":1,"b":"x","c":3})");
  EXPECT_EQ(document.GetCountA(""), 3);
}

TEST(Tree, DeleteMiddleMember) {
  JsonObject document = testing::Parsed(R"({"a":1,"b":2,"c":3})");
  EXPECT_TRUE(document.RemoveMemberA("", "b"));
  EXPECT_EQ(Compact(document), R"({"a":1,"c":3})");
  EXPECT_EQ(document.GetCountA(""), 2);
  // The order list closes the gap: c moves from place 2 to place 1, and the place it left is set
  // to null so that no stale pointer stays behind the last member.
  EXPECT_EQ(TableOf(document)->order.items[2], nullptr);
  EXPECT_EQ(document.GetInt32A("c"), 3);
}

// A cleared object keeps its kind but has no table at all, so code that reaches for the table of
// an object must allow for null. The first member set afterwards makes a full table of 11 buckets,
// not a compact one.
TEST(Tree, ClearedObjectHasNoContainer) {
  JsonObject document = testing::Parsed(R"({"o":{"a":1}})");
  document.ClearA("o");
  EXPECT_EQ(document.GetTypeA("o"), kObject);
  EXPECT_EQ(document.GetCountA("o"), 0);
  JsonNode object = document.GetMemberA("", "o");
  EXPECT_EQ(object.GetNode()->value.table, nullptr);
  document.SetInt32A("o.b", 2);
  EXPECT_EQ(TableOf(object)->bucketCount, 11);
  EXPECT_EQ(Compact(document), R"({"o":{"b":2}})");
}

// Parsed empty arrays share one list; each change gives the changed array a list of its own
// and leaves the others empty.
TEST(Tree, ParsedEmptyArraysShareTheirList) {
  // In "set copy" the index 1 lies past the end of the empty array, so the gap is filled: place 0
  // becomes null and the 7 lands at place 1. In "insert" the changed array is itself an element,
  // which must get its own list just as a member does.
  const ChangeRow rows[] = {
      {"append", [](JsonObject& d, const JsonObject&) { d.AppendElementA("a", kNull); },
       R"({"a":[null],"b":[],"c":[[]]})"},
      {"insert", [](JsonObject& d, const JsonObject&) { d.InsertElementA("c[0]", 0, kNull); },
       R"({"a":[],"b":[],"c":[[null]]})"},
      {"set copy",
       [](JsonObject& d, const JsonObject& o) { d.SetElementCopyA("a", 1, o.GetMemberA("", "x")); },
       R"({"a":[null,7],"b":[],"c":[[]]})"},
      {"append elements",
       [](JsonObject& d, const JsonObject& o) { d.AppendElementsA("b", o.GetMemberA("", "y")); },
       R"({"a":[],"b":[1,2],"c":[[]]})"},
      {"from an empty one",
       [](JsonObject& d, const JsonObject&) { d.AppendElementsA("a", d.GetMemberA("", "b")); },
       R"({"a":[],"b":[],"c":[[]]})"},
      {"remove and sort",
       [](JsonObject& d, const JsonObject&) {
         // Removing from an empty array and sorting one have nothing to do, and both must leave
         // the shared list as it is.
         d.RemoveElementA("a", 0);
         d.SortA("b", [](const JsonNode&, const JsonNode&, std::intptr_t) { return 0; });
       },
       R"({"a":[],"b":[],"c":[[]]})"},
      {"clear", [](JsonObject& d, const JsonObject&) { d.ClearA("c"); },
       R"({"a":[],"b":[],"c":[]})"},
  };
  // One source serves all the rows, so a copy must leave it unchanged; the document being changed
  // is parsed anew for each row.
  JsonObject other = testing::Parsed(R"({"x":7,"y":[1,2]})");
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.change);
    JsonObject document = testing::Parsed(R"({"a":[],"b":[],"c":[[]]})");
    row.apply(document, other);
    EXPECT_EQ(Compact(document), row.result);
    // Parsed while the changed document is still alive: an element written into the shared list by
    // mistake would show up here, in arrays that nobody touched.
    JsonObject fresh = testing::Parsed("[[],[]]");  // the shared list is still empty
    EXPECT_EQ(Compact(fresh), "[[],[]]");
  }
}

// Parsed arrays of plain numbers keep them as cells; whatever needs an element as a node makes
// nodes of them first, and reading, counting, copying and writing leave them as they are.
TEST(Tree, NumberCells) {
  struct Row {
    const char* change;
    void (*apply)(JsonObject& document, const JsonObject& other);
    const char* result;
    // Tells the two groups of operations apart: the text after a change can be right in either
    // form, so the form has to be checked by itself.
    bool cellsStay;  // whether "a" still holds cells afterwards
  };
  const Row rows[] = {
      {"none", [](JsonObject&, const JsonObject&) {}, R"({"a":[1.50,-2,3],"b":[[1,2]]})", true},
      {"count and copy out",
       [](JsonObject& d, const JsonObject&) {
         EXPECT_EQ(d.GetCountA("a"), 3);
         // A copy formats its numbers anew, so 1.50 becomes 1.5 there, while the source goes on
         // writing the text it was parsed from.
         EXPECT_EQ(Compact(d.CopyOutA("a")), "[1.5,-2,3]");
       },
       R"({"a":[1.50,-2,3],"b":[[1,2]]})", true},
      {"copied elsewhere",
       [](JsonObject& d, const JsonObject&) {
         // The first call adds the three numbers one by one to the inner array, the second adds
         // the array as one new element. Both read their source without spreading its cells.
         d.AppendElementsA("b[0]", d.GetMemberA("", "a"));
         d.AppendCopyA("b", d.GetMemberA("", "a"));
       },
       R"({"a":[1.50,-2,3],"b":[[1,2,1.5,-2,3],[1.5,-2,3]]})", true},
      {"path read",
       [](JsonObject& d, const JsonObject&) {
         // Asking for a single element by its path needs a node for it, so even a mere read turns
         // the cells of the array into nodes.
         EXPECT_EQ(d.GetTextA("a[0]"), "1.50");
         EXPECT_EQ(d.GetInt32A("b[0][1]"), 2);
       },
       R"({"a":[1.50,-2,3],"b":[[1,2]]})", false},
      {"set", [](JsonObject& d, const JsonObject&) { d.SetInt32A("a[1]", 5); },
       R"({"a":[1.50,5,3],"b":[[1,2]]})", false},
      {"append", [](JsonObject& d, const JsonObject&) { d.AppendElementA("a", kNull); },
       R"({"a":[1.50,-2,3,null],"b":[[1,2]]})", false},
      {"insert", [](JsonObject& d, const JsonObject&) { d.InsertElementA("a", 0, kNull); },
       R"({"a":[null,1.50,-2,3],"b":[[1,2]]})", false},
      {"remove", [](JsonObject& d, const JsonObject&) { d.RemoveElementA("a", 0); },
       R"({"a":[-2,3],"b":[[1,2]]})", false},
      {"set copy",
       [](JsonObject& d, const JsonObject& o) { d.SetElementCopyA("a", 2, o.GetMemberA("", "x")); },
       R"({"a":[1.50,-2,7],"b":[[1,2]]})", false},
      {"sort",
       [](JsonObject& d, const JsonObject&) {
         d.SortA("a", [](const JsonNode& x, const JsonNode& y, std::intptr_t) {
           // The operands are swapped to sort from large to small. For x = 3 and y = 1.50 the
           // difference is -1.5, which gives -1 and puts 3 first. The sign is returned and not the
           // difference, since converting 0.5 to an integer would make two unequal numbers equal.
           double difference = y.GetDoubleA("") - x.GetDoubleA("");
           return difference < 0 ? -1 : difference > 0 ? 1 : 0;
         });
       },
       R"({"a":[3,1.50,-2],"b":[[1,2]]})", false},
      {"merged over", [](JsonObject& d, const JsonObject&) { d.MergeJsonA("", R"({"a":[9]})"); },
       R"({"a":[9],"b":[[1,2]]})", false},  // the text's member is copied in
      {"clear", [](JsonObject& d, const JsonObject&) { d.ClearA("a"); }, R"({"a":[],"b":[[1,2]]})",
       false},
  };
  JsonObject other = testing::Parsed(R"({"x":7})");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    JsonObject document = testing::Parsed(R"({"a":[1.50,-2,3],"b":[[1,2]]})");
    // Makes sure the array starts out as cells, without which a row expecting none afterwards
    // would pass for nothing. The call also unfolds the array, so the change meets cells and not
    // an untouched container.
    EXPECT_TRUE(HasCells(NodeForm(document.GetMemberA("", "a"))));
    row.apply(document, other);
    EXPECT_EQ(Compact(document), row.result);
    // Checked after the document has been written, so writing too is held to leaving the cells
    // alone.
    EXPECT_EQ(HasCells(NodeForm(document.GetMemberA("", "a"))), row.cellsStay);
  }
}

// Handles on elements made of cells stay valid as the array changes; arrays holding anything but
// plain numbers, a top-level array and later members of one key behave as before.
TEST(Tree, NumberCellsEdges) {
  JsonObject document = testing::Parsed(R"({"a":[1,2,3],"m":[1,"x",1e5,+1],"r":[1],"r":[2,3]})");
  // This handle is taken before the array grows and loses its first element. The 2 then moves from
  // place 1 to place 0, and the handle must follow the element, not the place.
  JsonNode second = document.GetItemA("a", 1);
  document.AppendElementA("a", kNull);
  document.RemoveElementA("a", 0);
  EXPECT_EQ(second.GetTextA(""), "2");
  // One string among the numbers is enough to keep the whole array as nodes.
  EXPECT_FALSE(HasCells(NodeForm(document.GetMemberA("", "m"))));
  EXPECT_EQ(Compact(document), R"({"a":[2,3,null],"m":[1,"x",1e5,+1],"r":[2,3]})");
  // The second top-level array adds its elements to the first, whose numbers may already be cells
  // at that point.
  EXPECT_EQ(Compact(testing::Parsed("[1,2][3]")), "[1,2,3]");
  std::vector<JsonNode> children;
  JsonObject pairs = testing::Parsed("[[1,2],[3,4]]");
  EXPECT_EQ(pairs.GetChildrenA("[1]", children), 2);
  // The child is the array [3,4]. Going up to its parent and down again by index must lead to the
  // same elements as the direct path.
  EXPECT_EQ(children[1].GetParentA("").GetTextA("[0]"), "3");
  EXPECT_EQ(Compact(pairs), "[[1,2],[3,4]]");
  // Cells beyond the allocator's size classes (a block of its own), spread by a change.
  std::string large = "{\"a\":[0";
  for (int i = 1; i < 5000; ++i) large += ",-1.5";
  JsonObject big = testing::Parsed(large + "]}");
  EXPECT_TRUE(HasCells(NodeForm(big.GetMemberA("", "a"))));
  EXPECT_EQ(Compact(big), large + "]}");
  // The added null cannot be a cell, so all 5000 numbers become nodes first, and their texts must
  // come through unchanged.
  big.AppendElementA("a", kNull);
  EXPECT_FALSE(HasCells(NodeForm(big.GetMemberA("", "a"))));
  EXPECT_EQ(Compact(big), large + ",null]}");
  // The count of cells has 16 bits: a longer array keeps nodes.
  std::string many = "[0";
  // The loop runs up to and including kMaxCells and comes after a first element, so the array
  // holds kMaxCells + 1 numbers, one more than cells can count.
  for (int i = 1; i <= kMaxCells; ++i) many += ",7";
  JsonObject longer = testing::Parsed(many + "]");
  EXPECT_FALSE(HasCells(longer.GetNode()));
  EXPECT_EQ(longer.GetCountA(""), kMaxCells + 1);
  EXPECT_EQ(Compact(longer), many + "]");
}

// Texts of up to three units, or of up to seven below 256, live in the string node itself;
// every reading, writing, copying and setting sees the same text as for a longer one.
TEST(Tree, ShortStrings) {
  // The texts stand on both sides of each limit: three units against four for wide ones, seven
  // against eight for units below 256. The unit 0x00FF is the largest that still counts as narrow,
  // and 0x0100 in a text of four units is just past it.
  const std::u16string_view texts[] = {u"",         u"a",
                                       u"abc",      u"\u4e2d\u6587\u5b57",
                                       u"abcd",     u"member\u00ff",
                                       u"abcdefgh", u"\u4e2d\u6587\u5b57\u7b26",
                                       u"12",       u"-7x",
                                       u"\u0100bcd"};
  for (std::u16string_view text : texts) {
    SCOPED_TRACE(
        testing::Compact(testing::Parsed(std::u16string(u"[\"") + std::u16string(text) + u"\"]")));
    // None of the texts holds a character that needs escaping, so the same string serves as the
    // input and as the expected output.
    std::u16string json = std::u16string(u"{\"s\":\"") + std::u16string(text) + u"\"}";
    JsonObject document = testing::Parsed(json);
    EXPECT_EQ(document.GetTextW(u"s"), text);
    EXPECT_EQ(document.ToJsonW(u""), json);
    EXPECT_EQ(document.CopyOutA("s").GetTextW(u""), text);
    // Compared with the reader's own result, so text without a number is covered as well; "-7x"
    // checks that reading stops at the end of the digits.
    EXPECT_EQ(document.GetInt32A("s"), ReadInt32(text));
    // The same text again, this time through the setter and not the parser.
    JsonObject set;
    set.ResetA();
    set.SetStringW(u"s", text);
    EXPECT_EQ(set.ToJsonW(u""), json);
    // Seventeen units do not fit in the node, so this replaces a short text with one stored
    // outside it.
    set.SetStringW(u"s", u"longer than seven");
    EXPECT_EQ(set.GetTextW(u"s"), u"longer than seven");
  }
}

// Parsed arrays and small objects keep their items right behind the list's head; every change
// sees them as any other list, and an array's list grows once it is made growable.
TEST(Tree, FixedLists) {
  // In "set copy" the index 4 is two past the last element of a list of three. Place 3 is filled
  // with null and the 7 goes to place 4, next to the null that was already at place 2.
  const ChangeRow rows[] = {
      {"none", [](JsonObject&, const JsonObject&) {},
       R"({"a":["x",{"k":1},null],"o":{"p":1,"q":2}})"},
      {"append", [](JsonObject& d, const JsonObject&) { d.AppendElementA("a", kNull); },
       R"({"a":["x",{"k":1},null,null],"o":{"p":1,"q":2}})"},
      {"insert", [](JsonObject& d, const JsonObject&) { d.InsertElementA("a", 0, kObject); },
       R"({"a":[{},"x",{"k":1},null],"o":{"p":1,"q":2}})"},
      {"remove all, then append",
       [](JsonObject& d, const JsonObject&) {
         // The rest moves down after each removal, so index 0 names the next element each time.
         // The append then meets a list that is empty but was once full.
         for (int i = 0; i < 3; ++i) d.RemoveElementA("a", 0);
         d.AppendElementA("a", kArray);
       },
       R"({"a":[[]],"o":{"p":1,"q":2}})"},
      {"set copy",
       [](JsonObject& d, const JsonObject& o) { d.SetElementCopyA("a", 4, o.GetMemberA("", "x")); },
       R"({"a":["x",{"k":1},null,null,7],"o":{"p":1,"q":2}})"},
      {"sort by kind",
       [](JsonObject& d, const JsonObject&) {
         d.SortA("a", [](const JsonNode& x, const JsonNode& y, std::intptr_t) {
           // Kinds are small integers, so their difference cannot overflow and serves as the
           // order: null is 0, a string 4 and an object 6.
           return x.GetTypeA("") - y.GetTypeA("");
         });
       },
       R"({"a":[null,"x",{"k":1}],"o":{"p":1,"q":2}})"},
      {"members",
       [](JsonObject& d, const JsonObject&) {
         d.SetInt32A("o.r", 3);
         d.RemoveMemberA("o", "p");
         d.SetInt32A("a[1].j", 0);
         d.RemoveMemberA("a[1]", "k");
       },
       R"({"a":["x",{"j":0},null],"o":{"q":2,"r":3}})"},
      {"sort members", [](JsonObject& d, const JsonObject&) { d.SortMembersA("o", 1); },
       R"({"a":["x",{"k":1},null],"o":{"q":2,"p":1}})"},
  };
  JsonObject other = testing::Parsed(R"({"x":7})");
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.change);
    JsonObject document = testing::Parsed(R"({"a":["x",{"k":1},null],"o":{"p":1,"q":2}})");
    // Taken before the change and checked after it. In the row that removes all elements its
    // object leaves the array, so the test asks only whether the handle is still bound and reads
    // nothing through it.
    JsonNode object = document.GetItemA("a", 1);
    row.apply(document, other);
    EXPECT_EQ(Compact(document), row.result);
    EXPECT_TRUE(object.IsBound());
  }
  JsonObject document = testing::Parsed(R"({"a":["x","y"]})");
  for (int i = 0; i < 3; ++i) document.AppendElementA("a", kNull);
  EXPECT_EQ(document.GetMemberA("", "a").GetNode()->value.list->capacity, 5);  // 2, 2 * 2 + 1
}

// The ninth element takes the list to 17 places, which is 2 * 8 + 1. Making the array anew with
// three elements then gives a list of exactly three places, with nothing left of the larger one.
TEST(Tree, ListGrowth) {
  JsonObject document = testing::Parsed("[]");
  for (int i = 0; i < 9; ++i) document.AppendElementA("", kNull);
  EXPECT_EQ(document.GetNode()->value.list->capacity, 17);
  EXPECT_TRUE(document.MakeArrayA("", 3));
  EXPECT_EQ(document.GetNode()->value.list->capacity, 3);
}

TEST(Tree, CopiesGetFormattedNumberTexts) {
  JsonObject document = testing::Parsed("[1.50,+7,true,\"s\",null,{\"a\":[1]}]");
  JsonNode copy = document.CopyOutA("");
  EXPECT_EQ(Compact(copy), "[1.5,7,true,\"s\",null,{\"a\":[1]}]");
  // A copy is the root of a tree of its own, so it has no parent, although the keys inside it are
  // copied along.
  EXPECT_EQ(copy.GetParentA("").IsBound(), false);
  EXPECT_EQ(copy.GetKeyA("[5].a"), "a");
}

TEST(Tree, BooleanFlag) {
  JsonObject document;
  document.ResetA();
  // Any value other than 0 counts as true, and the text written is the word, not the number that
  // was passed.
  document.SetBoolA("b", 5);
  EXPECT_TRUE(document.GetBoolA("b"));
  EXPECT_EQ(document.GetTextA("b"), "true");
  EXPECT_EQ(document.GetNumberTextA("b"), "true");
}

TEST(Tree, NewNodeKinds) {
  JsonObject document;
  document.ResetA();
  // Indexed by the kind, so the order has to match the numbers of the kinds. Both number kinds
  // start as 0, which is why that text appears twice.
  const char* texts[] = {"null", "0", "0", "false", "\"\"", "[]", "{}"};
  for (std::int32_t kind = 0; kind <= 6; ++kind) {
    ValueNode* node = document.NewNode(kind);
    ASSERT_NE(node, nullptr);
    JsonNode handle(node);
    EXPECT_EQ(handle.GetTypeA(""), kind);
    EXPECT_EQ(Compact(handle), texts[kind]);
  }
  // The values just outside the range on either side give null and no node.
  EXPECT_EQ(document.NewNode(7), nullptr);
  EXPECT_EQ(document.NewNode(-1), nullptr);
}

TEST(Tree, BindDoesNotFree) {
  JsonObject document = testing::Parsed(R"({"a":[1],"b":2})");
  JsonNode handle = document.GetMemberA("", "a");
  // The handle moves on to b, while the array it named before still belongs to the document and
  // must remain there whole.
  handle.Bind(document.GetMemberA("", "b").GetNode());
  EXPECT_EQ(Compact(handle), "2");
  EXPECT_EQ(Compact(document), R"({"a":[1],"b":2})");
}

TEST(Handle, CloneAndLocks) {
  JsonObject document = testing::Parsed(R"({"a":1})");
  JsonNode root = document.Clone();
  EXPECT_EQ(root.GetNode(), document.GetNode());
  EXPECT_EQ(root.IsLockReady(), 1);
  // Two handles on one node have separate locks, so locking through the clone does not keep out a
  // thread that uses the document's own handle.
  EXPECT_NE(root.GetLock().storage, document.GetLock().storage);
  JsonNode copy = root;
  EXPECT_EQ(copy.GetInt32A("a"), 1);
  // A handle without a node has no lock either. Reads through it answer as for something absent
  // and changes fail, so callers need not test it first.
  JsonNode unbound;
  EXPECT_FALSE(unbound.IsBound());
  EXPECT_EQ(unbound.IsLockReady(), 0);
  EXPECT_EQ(unbound.GetTypeA(""), kAbsent);
  EXPECT_FALSE(unbound.SetInt32A("a", 1));
  EXPECT_EQ(unbound.NewNode(kNull), nullptr);
  copy.DeleteLock();
  EXPECT_EQ(copy.IsLockReady(), 0);
  copy.InitLock();
  EXPECT_EQ(copy.IsLockReady(), 1);
}

// Documents on different threads share only the heap; threads using one handle are serialized
// by its lock.
TEST(Handle, Threads) {
  constexpr int kThreads = 4, kRounds = 200;
  JsonObject shared;
  shared.ResetA();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The document is captured by reference, as all threads must use the same handle, but the
    // index by value, as the loop changes it while the threads run.
    threads.emplace_back([&shared, t] {
      std::string key = testing::Cat({"t", std::to_string(t)});
      for (int round = 0; round < kRounds; ++round) {
        JsonObject own = testing::Parsed(R"({"a":[1,2,{"b":"x"}]})");
        own.SetInt32A("a[2].c", round);
        EXPECT_EQ(own.GetInt32A("a[2].c"), round);
        // The first append under a key finds no such member and creates the array. All threads
        // therefore add members to one table as well as elements to their own arrays.
        shared.AppendElementA(key, kInteger);
      }
    });
  }
  // Joined before the counts are read, as a thread still running could change them; a std::thread
  // destroyed while joinable would end the program.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // An append lost between two threads would leave fewer than 200 elements here.
    EXPECT_EQ(shared.GetCountA(testing::Cat({"t", std::to_string(t)})), kRounds);
  }
}

TEST(Number, Format) {
  struct Row {
    double value;
    const char* text;
  };
  // At most 13 significant digits are written. 1234567890123 has 13 and stays plain, while
  // 12345678901234 has one more and gets an exponent, of at least three digits. On the small side
  // 0.0001 is the last power of ten without one. Rounding comes first, so 9.99999999999999 turns
  // into 10.
  const Row rows[] = {
      {0.1, "0.1"},
      {1e20, "1e+020"},
      {123456789012345.0, "1.234567890123e+014"},
      {0.5, "0.5"},
      {0.00001, "1e-005"},
      {0.0001, "0.0001"},
      {0, "0"},
      {-0.0, "-0"},
      {-2.5, "-2.5"},
      {1234567890123.0, "1234567890123"},
      {12345678901234.0, "1.234567890123e+013"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
      {1.0 / 3, "0.3333333333333"},
      {9.99999999999999, "10"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatDouble(row.value), row.text) << row.text;
  // The smallest value has no positive counterpart in 64 bits, so a formatter that simply negates
  // it would overflow.
  EXPECT_EQ(FormatInt64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(Number, Readings) {
  EXPECT_EQ(ReadDoublePrefix(std::string_view("  3.5kg")), 3.5);
  EXPECT_EQ(ReadDoublePrefix(std::string_view("+1e3")), 1000);
  EXPECT_EQ(ReadDoublePrefix(std::string_view("-")), 0);
  EXPECT_EQ(ReadDoublePrefix(std::string_view("1-2")), 1);
  EXPECT_EQ(ReadDoublePrefix(std::string_view("-.5")), -0.5);
  EXPECT_TRUE(std::isinf(ReadDoublePrefix(std::string_view("1e999"))));
  EXPECT_EQ(ReadInt64Prefix(std::string_view(" -12abc")), -12);
  // Digits beyond the range stop at the nearest limit and do not wrap around; the line for the
  // negative text checks the other end.
  EXPECT_EQ(ReadInt64Prefix(std::string_view("99999999999999999999")),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ReadInt64Prefix(std::string_view("-99999999999999999999")),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ReadInt32(u"-17x"), -17);
  // Unlike the 64-bit reader above, which skips the blank in " -12abc", this one stops at a
  // leading blank and gives 0.
  EXPECT_EQ(ReadInt32(u" 5"), 0);
  // Drops the fraction towards zero. A plain cast is undefined in C++ for values out of range and
  // for NaN, so those are expected to give the limit and 0.
  EXPECT_EQ(TruncateToInt64(-2.9), -2);
  EXPECT_EQ(TruncateToInt64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(TruncateToInt64(std::nan("")), 0);
}

TEST(Platform, GbkConversion) {
  struct Row {
    const char* gbk;
    std::u16string_view wide;
  };
  const Row rows[] = {
      {"abc", u"abc"},
      {"\xd6\xd0\xce\xc4", u"\u4e2d\u6587"},
      {"\xa8\xa6", u"\u00e9"},
      {"a\xb0\xa1z", u"a\u554az"},
      {"", u""},
  };
  // Each row is converted in both directions, so a row must be a pair that maps back to itself.
  for (const Row& row : rows) {
    EXPECT_EQ(platform::GbkToUtf16(row.gbk), row.wide) << row.gbk;
    EXPECT_EQ(platform::Utf16ToGbk(row.wide), row.gbk) << row.gbk;
  }
  EXPECT_EQ(platform::Utf16ToGbk(u"\u0e01"), "?");  // Thai is not in the code page
}

// The conversions as one call of the code page behind the text's leading ASCII run, the way
// they were made before the ASCII runs inside a text were stepped over.
std::u16string DecodedInOneCall(std::string_view text) {
  // The conversions end at the first NUL. Without one, find gives npos and substr keeps the whole
  // text.
  text = text.substr(0, text.find('\0'));
  // Room for one unit per byte, the most there can be, since an ASCII byte gives one unit and a
  // pair of bytes also gives one.
  std::u16string out(text.size(), u'\0');
  std::size_t ascii = platform::WidenAscii(text.data(), text.size(), out.data());
  if (ascii < text.size()) {
    // The offset is the same on both sides, since so far each byte gave one unit. The sum is then
    // the number of units written, to which the buffer is cut below.
    ascii += platform::DecodeGbkRun(text.data() + ascii, text.size() - ascii, out.data() + ascii);
  }
  out.resize(ascii);
  return out;
}

std::string EncodedInOneCall(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  // Two bytes per unit is the upper bound here, as a unit gives either one ASCII byte or at most a
  // pair.
  std::string out(text.size() * 2, '\0');
  std::size_t ascii = platform::NarrowAscii(text.data(), text.size(), out.data());
  if (ascii < text.size()) {
    ascii += platform::EncodeGbkRun(text.data() + ascii, text.size() - ascii, out.data() + ascii);
  }
  out.resize(ascii);
  return out;
}

// Texts of ASCII stretches of every length between pieces that are not ASCII: GBK pairs with
// trail bytes of both halves, lead bytes before bytes that are no trail or at the end, 0x80,
// 0xFF, now and then a NUL; in UTF-16 CJK and Latin-1 units, units the code page lacks,
// surrogates paired and alone.
template <typename Unit>
std::basic_string<Unit> GbkishText(std::mt19937& random, const std::vector<Unit>& others) {
  std::basic_string<Unit> text;
  // From 0 to 11 pieces, so empty texts occur too. Taking remainders of the raw generator keeps
  // the texts the same with any standard library, which the distribution classes do not promise.
  const int pieces = static_cast<int>(random() % 12);
  for (int p = 0; p < pieces; ++p) {
    // One stretch in three runs up to 39 units, long enough for code that takes many at a time;
    // the others have at most 3, so that short runs between pairs are common.
    const std::size_t stretch = random() % 3 == 0 ? random() % 40 : random() % 4;
    // Gives 0x20 to 0x7E, the printable ASCII characters.
    for (std::size_t k = 0; k < stretch; ++k) text += static_cast<Unit>(0x20 + random() % 0x5F);
    const std::size_t run = 1 + random() % 4;
    // Each unit is drawn by itself, so whole pairs, halves and wrong orders all come up by chance.
    // The list must not be empty, or the remainder would divide by zero.
    for (std::size_t k = 0; k < run; ++k) text += others[random() % others.size()];
    if (random() % 50 == 0) text += Unit{0};
  }
  return text;
}

TEST(Platform, GbkConversionByRunsAgreesWithOneCall) {
  // The seed is fixed, so a failure comes back on the next run. Both directions draw from this one
  // generator: an extra draw anywhere changes all the texts after it.
  std::mt19937 random(2027);
  std::vector<char> bytes;
  // The values are unsigned and cast one by one, because those above 0x7F do not fit a char where
  // it is signed.
  for (unsigned b : {0x80u, 0x81u, 0xA1u, 0xB0u, 0xD6u, 0xFEu, 0xFFu, 0x40u, 0x7Eu, 0x7Fu, 0xA8u}) {
    bytes.push_back(static_cast<char>(b));
  }
  const std::vector<char16_t> units = {0x4E2D, 0x6587, 0x554A, 0x00E9, 0x00B7, 0x0E01, 0x20AC,
                                       0xD83D, 0xDE00, 0xDC00, 0xFFFD, 0x3000, 0x00FF, 0x0080};
  for (int k = 0; k < 3000; ++k) {
    const std::string gbk = GbkishText(random, bytes);
    // The bytes may be no valid text, so they are printed in escaped form.
    EXPECT_EQ(platform::GbkToUtf16(gbk), DecodedInOneCall(gbk)) << ::testing::PrintToString(gbk);
    const std::u16string wide = GbkishText(random, units);
    EXPECT_EQ(platform::Utf16ToGbk(wide), EncodedInOneCall(wide)) << k;
  }
}

TEST(Platform, Comparisons) {
  EXPECT_LT(platform::CompareText(u"a", u"b"), 0);
  EXPECT_GT(platform::CompareText(u"b", u"a"), 0);
  EXPECT_EQ(platform::CompareText(u"abc", u"abc"), 0);
  EXPECT_LT(platform::CompareText(u"ab", u"abc"), 0);
  // By their code units 'a' (0x61) would come after 'B' (0x42), so this holds the comparison to
  // the order of letters, not of units.
  EXPECT_LT(platform::CompareText(u"a", u"B"), 0);
  EXPECT_EQ(platform::CompareTextNoCase(u"ABC", u"abc"), 0);
  EXPECT_LT(platform::CompareTextNoCase(u"a", u"B"), 0);
}

}  // namespace
}  // namespace kestrave::json
