// Arrays, copies between trees, listings, sorting and merging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_test_util.h"

namespace kestrave::json {
namespace {

using testing::Compact;
using testing::Parsed;

TEST(Arrays, AppendInsertRemove) {
  JsonObject document = Parsed(R"({"s":"x","a":[1,2,3]})");
  // The target "s" holds a string, so the append has to replace it with an array before adding the
  // element. A new integer element starts at 0, which gives [0].
  JsonNode element = document.AppendElementA("s", kInteger);
  ASSERT_TRUE(element.IsBound());
  EXPECT_EQ(Compact(document, "s"), "[0]");
  // Inserting at an index equal to the count appends. That makes four elements, so the next insert
  // at 5 lies one past the last allowed position and must fail without padding the gap.
  EXPECT_TRUE(document.InsertElementA("a", 3, kNull).IsBound());
  EXPECT_FALSE(document.InsertElementA("a", 5, kNull).IsBound());
  EXPECT_FALSE(document.InsertElementA("a", -1, kNull).IsBound());
  // Elements inserted by type start at that type's default: false for kBoolean here, and the empty
  // string for kString in the insert into "fresh".
  EXPECT_TRUE(document.InsertElementA("a", 0, kBoolean).IsBound());
  EXPECT_EQ(Compact(document, "a"), "[false,1,2,3,null]");
  EXPECT_TRUE(document.RemoveElementA("a", 0));
  // After the first removal the array is [1,2,3,null], so index 3 is the null. The same call again
  // finds three elements and must fail.
  EXPECT_TRUE(document.RemoveElementA("a", 3));
  EXPECT_FALSE(document.RemoveElementA("a", 3));
  EXPECT_FALSE(document.RemoveElementA("a", -1));
  EXPECT_EQ(Compact(document, "a"), "[1,2,3]");
  EXPECT_TRUE(document.RemoveElementW(u"a", 0));
  EXPECT_EQ(Compact(document, "a"), "[2,3]");
  // "s[0]" exists but is the integer 0. Removal does not turn a scalar into an array the way an
  // append does.
  EXPECT_FALSE(document.RemoveElementA("s[0]", 0));
  EXPECT_EQ(Compact(document.GetItemA("a", 1)), "3");
  EXPECT_FALSE(document.GetItemA("a", 2).IsBound());
  // Index 0 equals the count of an array that does not exist yet, so the insert creates both the
  // member and its array.
  EXPECT_TRUE(document.InsertElementA("fresh", 0, kString).IsBound());
  EXPECT_EQ(Compact(document, "fresh"), "[\"\"]");
}

TEST(Arrays, SetElementCopy) {
  JsonObject source = Parsed("[9]");
  // An empty path means the handle's own node, here the root array, so this is the element 9.
  JsonNode nine = source.GetItemA("", 0);
  struct Row {
    std::int32_t index;
    bool ok;
    const char* result;
  };
  // Unlike an insert, setting past the end pads with nulls: index 5 on three elements fills 3 and
  // 4, then writes 9 at 5. Index 3 appends with no padding, and -1 changes nothing.
  const Row rows[] = {{1, true, "[1,9,3]"},
                      {5, true, "[1,2,3,null,null,9]"},
                      {3, true, "[1,2,3,9]"},
                      {-1, false, "[1,2,3]"}};
  for (const Row& row : rows) {
    JsonObject document = Parsed("[1,2,3]");
    EXPECT_EQ(document.SetElementCopyA("", row.index, nine), row.ok) << row.index;
    EXPECT_EQ(Compact(document), row.result) << row.index;
  }
  // A string in the way is replaced by a fresh array, in which index 0 is also the append
  // position.
  JsonObject document = Parsed(R"({"a":"s"})");
  EXPECT_TRUE(document.SetElementCopyW(u"a", 0, nine));
  EXPECT_EQ(Compact(document), R"({"a":[9]})");
}

TEST(Copies, SourcesWithoutNode) {
  JsonNode unbound;
  JsonObject document = Parsed("{}");
  // With an unbound source, appending and adding a member fail before the target path is created,
  // so the document stays {}.
  EXPECT_FALSE(document.AppendCopyA("a.b", unbound));
  EXPECT_FALSE(document.AddMemberCopyA("c.d", "k", unbound));
  EXPECT_EQ(Compact(document), "{}");
  // These three calls also fail, but only after their path has been created. The nodes they made
  // stay behind as null, and "h" does not become an array. Changing when the source is checked
  // would change this result.
  EXPECT_FALSE(document.PutMemberCopyA("e.f", "k", unbound));
  EXPECT_FALSE(document.SetCopyA("g", unbound));
  EXPECT_FALSE(document.SetElementCopyA("h", 0, unbound));
  EXPECT_EQ(Compact(document), R"({"e":{"f":null},"g":null,"h":null})");
}

TEST(Copies, BetweenTrees) {
  JsonObject source = Parsed(R"({"n":1.50,"o":{"x":[1,2]}})");
  JsonObject document = Parsed(R"({"a":[0],"m":{"k":1}})");
  // The literal 1.50 is written as 1.5 once it has been copied. The last check shows that the
  // source still writes 1.50, so copying does not touch the original.
  EXPECT_TRUE(document.AppendCopyA("a", source.GetMemberA("", "n")));
  // "k" already exists in "m", so its value 1 is replaced in place rather than a second "k" being
  // added.
  EXPECT_TRUE(document.AddMemberCopyA("m", "k", source.GetMemberA("", "o")));
  // The source here is a whole document: its root object becomes the value of the new member "z".
  EXPECT_TRUE(document.PutMemberCopyW(u"m", u"z", source));
  EXPECT_EQ(Compact(document),
            R"({"a":[0,1.5],"m":{"k":{"x":[1,2]},"z":{"n":1.5,"o":{"x":[1,2]}}}})");
  EXPECT_TRUE(document.SetCopyA("a[0]", source.GetMemberA("", "o")));
  EXPECT_EQ(Compact(document, "a"), R"([{"x":[1,2]},1.5])");
  EXPECT_EQ(Compact(source), R"({"n":1.50,"o":{"x":[1,2]}})");
}

TEST(Copies, WithinOneTree) {
  JsonObject document = Parsed(R"({"a":{"b":{"c":1}}})");
  // The source lies inside the node being overwritten. Its content has to be secured before the
  // old value of "a" is dropped, or {"c":1} would be lost with it.
  EXPECT_TRUE(document.SetCopyA("a", document.GetOrCreateA("a.b")));
  EXPECT_EQ(Compact(document), R"({"a":{"c":1}})");
  // Now the target lies inside the source. The copy must show the tree as it was before the write;
  // reading it while writing would nest without end.
  EXPECT_TRUE(document.SetCopyA("a.c", document));
  EXPECT_EQ(Compact(document), R"({"a":{"c":{"a":{"c":1}}}})");
  JsonObject list = Parsed(R"({"x":[1,2]})");
  // Source and target are the same array, so the number of elements to copy must be settled first:
  // two are appended to [1,2], not the ones just added.
  EXPECT_TRUE(list.AppendElementsA("x", list.GetMemberA("", "x")));
  EXPECT_EQ(Compact(list), R"({"x":[1,2,1,2]})");
  JsonObject members = Parsed(R"({"x":{"a":{"b":1}}})");
  // "x" has the one member "a", which is also the merge target. It receives a member "a" holding
  // its own earlier value {"b":1}.
  EXPECT_TRUE(members.MergeMembersA("x.a", members.GetMemberA("", "x")));
  EXPECT_EQ(Compact(members), R"({"x":{"a":{"b":1,"a":{"b":1}}}})");
}

TEST(Copies, CopyOutIsDetached) {
  JsonObject document = Parsed(R"({"a":{"b":1}})");
  JsonNode copy = document.CopyOutA("a");
  ASSERT_TRUE(copy.IsBound());
  // Writing twice covers both replacing the copied object and replacing a string that the copy
  // already holds. Neither write may reach the document.
  EXPECT_TRUE(copy.SetStringA("", "changed"));
  EXPECT_TRUE(copy.SetStringA("", "changed again"));
  EXPECT_EQ(Compact(copy), R"("changed again")");
  EXPECT_EQ(Compact(document), R"({"a":{"b":1}})");
  EXPECT_FALSE(copy.GetParentA("").IsBound());
  // Copying out a path that does not exist creates it: the document gains "new" as null, and the
  // copy is null too.
  JsonNode made = document.CopyOutW(u"new");
  EXPECT_EQ(Compact(made), "null");
  EXPECT_EQ(Compact(document), R"({"a":{"b":1},"new":null})");
}

TEST(Copies, AppendElementsAndMergeMembers) {
  JsonObject source = Parsed(R"({"list":[1,{"x":2}],"obj":{"a":9,"z":8}})");
  JsonObject document = Parsed(R"({"l":[0],"s":"x","o":{"z":1,"a":2},"arr":[1]})");
  EXPECT_TRUE(document.AppendElementsA("l", source.GetMemberA("", "list")));
  // The string "x" gives way to an array holding just the source's elements.
  EXPECT_TRUE(document.AppendElementsA("s", source.GetMemberA("", "list")));
  // The kinds must match: an object cannot supply elements, and below an array cannot supply
  // members. Both calls leave their target alone.
  EXPECT_FALSE(document.AppendElementsA("l", source.GetMemberA("", "obj")));
  // Members already present keep their place and take the new value, so "o" stays in the order z,
  // a and becomes {"z":8,"a":9} although the source lists "a" first.
  EXPECT_TRUE(document.MergeMembersA("o", source.GetMemberA("", "obj")));
  // An array target is replaced by an object, which takes the members in the source's order.
  EXPECT_TRUE(document.MergeMembersA("arr", source.GetMemberA("", "obj")));
  EXPECT_FALSE(document.MergeMembersA("o", source.GetMemberA("", "list")));
  EXPECT_EQ(Compact(document), R"({"l":[0,1,{"x":2}],"s":[1,{"x":2}],"o":{"z":8,"a":9},)"
                               R"("arr":{"a":9,"z":8}})");
  // After the clear, "o" no longer accepts members, even though an array in the same position is
  // replaced by an object.
  document.ClearA("o");
  EXPECT_FALSE(document.MergeMembersA("o", source.GetMemberA("", "obj")));
  // A top-level {} counts as having no members container, so merging from it fails, while the
  // nested {} two lines below is accepted as an empty source.
  JsonObject empty = Parsed("{}");
  EXPECT_FALSE(document.MergeMembersA("arr", empty));
  // The temporary document lives until the end of the full expression, so its tree still exists
  // while the merge reads the handle.
  EXPECT_TRUE(document.MergeMembersA("arr", Parsed(R"({"q":{}})").GetMemberA("", "q")));
}

// An integer beyond 64 bits reads as the saturated integer, which a copy wrote
// (9223372036854775807): every copy keeps its literal instead, so it is written as the original
// and reads the same double.
TEST(Copies, IntegersBeyond64BitsKeepTheirLiterals) {
  using Copy = JsonNode (*)(JsonObject & target, JsonNode from);
  struct Row {
    const char* name;
    const char* from;  // the copied node in the source
    Copy copy;         // makes the copy in target, answers a handle on it
  };
  // Each function answers the source handle itself when its call fails. The node comparison in the
  // loop then catches a failed call as well as a copy that shares the source's node.
  const Row rows[] = {
      {"SetCopyA", "h",
       [](JsonObject& t, JsonNode f) { return t.SetCopyA("x", f) ? t.GetOrCreateA("x") : f; }},
      {"SetCopyW", "l",
       [](JsonObject& t, JsonNode f) { return t.SetCopyW(u"x", f) ? t.GetOrCreateA("x") : f; }},
      {"AppendCopyA", "h",
       [](JsonObject& t, JsonNode f) { return t.AppendCopyA("a", f) ? t.GetItemA("a", 1) : f; }},
      {"SetElementCopyW", "l",
       [](JsonObject& t, JsonNode f) {
         return t.SetElementCopyW(u"a", 0, f) ? t.GetItemA("a", 0) : f;
       }},
      {"AddMemberCopyA", "t",
       [](JsonObject& t, JsonNode f) {
         return t.AddMemberCopyA("m", "k", f) ? t.GetOrCreateA("m.k") : f;
       }},
      {"PutMemberCopyW", "",
       [](JsonObject& t, JsonNode f) {
         return t.PutMemberCopyW(u"m", u"k", f) ? t.GetOrCreateA("m.k") : f;
       }},
      {"MergeMembersA", "",
       [](JsonObject& t, JsonNode f) { return t.MergeMembersA("o", f) ? t.GetOrCreateA("o") : f; }},
      {"AppendElementsA", "t",
       [](JsonObject& t, JsonNode f) {
         return t.AppendElementsA("e", f) ? t.GetOrCreateA("e") : f;
       }},
      {"CopyOutA", "", [](JsonObject&, JsonNode f) { return f.CopyOutA(""); }},
      {"MergeJsonA of members", "",
       [](JsonObject& t, JsonNode f) {
         // "o" starts as {}, so the final true, which adds missing members, is needed for anything
         // to arrive.
         return t.MergeJsonA("o", Compact(f), 1, true) ? t.GetOrCreateA("o") : f;
       }},
      {"MergeJsonW of a lone value", "l",
       [](JsonObject& t, JsonNode f) {
         return t.MergeJsonW(u"x", testing::U(Compact(f))) ? t.GetOrCreateA("x") : f;
       }},
  };
  JsonObject source = Parsed(R"({"h":123456789012345678901234,"l":-123456789012345678901234,)"
                             R"("t":[99999999999999999999]})");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JsonObject target = Parsed(R"({"a":[0],"m":{"k":1},"o":{}})");
    // The empty path gives the root, so those rows copy all three literals at once. The other
    // paths exist in the source, so nothing is created there.
    JsonNode from = source.GetOrCreateA(row.from);
    JsonNode copy = row.copy(target, from);
    ASSERT_NE(copy.GetNode(), from.GetNode());
    EXPECT_EQ(Compact(copy), Compact(from));
    // The longer paths matter for rows that copy the whole source. In a copy of a lone number just
    // the empty path names a node.
    for (const char* path : {"", "h", "l", "t[0]"}) {
      EXPECT_EQ(copy.GetDoubleA(path), from.GetDoubleA(path)) << path;
      EXPECT_EQ(copy.GetTypeA(path), from.GetTypeA(path)) << path;
    }
    // Writing, parsing and writing again must give the same text, which shows that the kept
    // literals stand correctly inside the target's containers.
    EXPECT_EQ(Compact(Parsed(Compact(target))), Compact(target));
  }
  // Blanks around a top-level literal are no part of its number: a copy, which may stand in a
  // container, keeps the literal without them (with them a container read it otherwise).
  for (const char* top : {" 123456789012345678901234\t", "\r\n-1e999 "}) {
    SCOPED_TRACE(top);
    JsonObject original = Parsed(top);
    JsonObject target = Parsed("{}");
    ASSERT_TRUE(target.SetCopyA("n", original));
    std::string written = Compact(target);
    // The expected text is rebuilt from the member as parsed back, so a tab or line break carried
    // along with the literal would show up as a difference.
    EXPECT_EQ(written, testing::Cat({"{\"n\":", Compact(Parsed(written), "n"), "}"}));
    EXPECT_EQ(Compact(Parsed(written)), written);
    EXPECT_EQ(target.GetDoubleA("n"), original.GetDoubleA(""));
    EXPECT_EQ(target.GetTypeA("n"), original.GetTypeA(""));
  }
}

TEST(Listings, Keys) {
  JsonObject document = Parsed(R"({"b":1,"a":2,"e":{},"f":{"x":1}})");
  // The "untouched" entry tells two kinds of zero apart: a list that was emptied and a list that
  // was not written at all.
  std::vector<std::string> keys{"untouched"};
  EXPECT_EQ(document.GetKeysA("", keys), 4);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "e", "f"}));
  keys = {"untouched"};
  // A missing path, like the number "b" further down, answers 0 and leaves the caller's list as it
  // was.
  EXPECT_EQ(document.GetKeysA("missing", keys), 0);
  EXPECT_EQ(keys, std::vector<std::string>{"untouched"});
  EXPECT_EQ(document.GetKeysA("e", keys), 0);  // a nested {} has a container
  EXPECT_TRUE(keys.empty());
  keys = {"untouched"};
  EXPECT_EQ(document.GetKeysA("b", keys), 0);
  EXPECT_EQ(keys, std::vector<std::string>{"untouched"});
  // Removing the last member leaves an empty object that still has its container, so the list is
  // cleared as for a nested {}.
  document.RemoveMemberA("f", "x");
  EXPECT_EQ(document.GetKeysA("f", keys), 0);
  EXPECT_TRUE(keys.empty());
  JsonObject bare = Parsed("{}");
  keys = {"untouched"};
  // A bare top-level {} has no container, so the list keeps its old content.
  EXPECT_EQ(bare.GetKeysA("", keys), 0);
  EXPECT_EQ(keys, std::vector<std::string>{"untouched"});
  std::vector<std::u16string> wide;
  // A key outside ASCII shows that the wide functions carry UTF-16 units through unchanged.
  EXPECT_EQ(Parsed(u"{\"\u4e2d\":1}").GetKeysW(u"", wide), 1);
  EXPECT_EQ(wide, std::vector<std::u16string>{u"\u4e2d"});
}

TEST(Listings, Children) {
  JsonObject document = Parsed(R"({"arr":[1,"two"],"empty":[],"obj":{"k":true},"n":5})");
  // One unbound handle serves as a marker: its count stays 1 when a call leaves the list alone, as
  // it does for both the empty array and the number.
  std::vector<JsonNode> children(1);
  EXPECT_EQ(document.GetChildrenA("empty", children), 0);
  EXPECT_EQ(children.size(), 1u);
  EXPECT_EQ(document.GetChildrenA("n", children), 0);
  // The list is replaced, not extended: two children give a size of 2, not 3.
  EXPECT_EQ(document.GetChildrenA("arr", children), 2);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(Compact(children[1]), "\"two\"");
  EXPECT_EQ(document.GetChildrenW(u"obj", children), 1);
  EXPECT_EQ(children[0].GetKeyA(""), "k");
  EXPECT_EQ(document.GetChildrenA("", children), 4);
}

TEST(Sorting, Members) {
  JsonObject document = Parsed(R"({"b":1,"a":2,"c":3})");
  std::vector<std::string> keys;
  EXPECT_TRUE(document.SortMembersA(""));
  document.GetKeysA("", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Compact(document), R"({"a":2,"b":1,"c":3})");
  // The second argument asks for descending order and the third for ignoring case. Further down, 3
  // works as a flag just like 1.
  EXPECT_TRUE(document.SortMembersA("", 1));
  EXPECT_EQ(Compact(document), R"({"c":3,"b":1,"a":2})");
  EXPECT_EQ(document.GetInt32A("a"), 2);  // lookup still works
  JsonObject mixed = Parsed(R"({"B":1,"a":2,"C":3})");
  EXPECT_TRUE(mixed.SortMembersA("", 0, 1));
  EXPECT_EQ(Compact(mixed), R"({"a":2,"B":1,"C":3})");
  EXPECT_TRUE(mixed.SortMembersW(u"", 3, 1));
  EXPECT_EQ(Compact(mixed), R"({"C":3,"B":1,"a":2})");
  // Sorting reports false when there are no members to order: an empty top-level object, or an
  // array.
  EXPECT_FALSE(Parsed("{}").SortMembersA(""));
  EXPECT_FALSE(Parsed("[1]").SortMembersA(""));
}

// A parsed object's members are sorted where the parse put them: keys short, of seven units and
// long, values with containers (read through a copy and changed only after the sort) or without.
TEST(Sorting, MembersOfAFreshParse) {
  struct Row {
    const char* text;
    std::int32_t descending, ignoreCase;
    const char* sorted;
    const char* changed;  // a path set to 5 after the sort
  };
  const char* nested =
      R"({"seven77":[1,{"x":"y"}],"b":{"in":{"deep":[2,3]}},"alongerkeythanseven":"v","Ca":[],)"
      R"("a":{"z":1,"y":2},"d":4})";
  // "Ca" stands between "b" and "d" even when case is not ignored. A plain comparison of code
  // units would put the capital first, so the sort must not be reduced to one.
  const char* ascending =
      R"({"a":{"z":1,"y":2},"alongerkeythanseven":"v","b":{"in":{"deep":[2,3]}},"Ca":[],"d":4,)"
      R"("seven77":[1,{"x":"y"}]})";
  const Row rows[] = {
      {nested, 0, 0, ascending, "seven77[1].x"},
      {nested, 1, 0,
       R"({"seven77":[1,{"x":"y"}],"d":4,"Ca":[],"b":{"in":{"deep":[2,3]}},"alongerkeythanseven":"v",)"
       R"("a":{"z":1,"y":2}})",
       "b.in.deep[0]"},
      {nested, 0, 1, ascending, "a.y"},
      {R"({"b":[],"seven77":{},"a":1,"alongerkeythanseven":"x"})", 0, 0,
       R"({"a":1,"alongerkeythanseven":"x","b":[],"seven77":{}})", "seven77.x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sorted);
    JsonObject document = Parsed(row.text);
    ASSERT_TRUE(document.SortMembersA("", row.descending, row.ignoreCase));
    EXPECT_EQ(Compact(document), row.sorted);
    EXPECT_EQ(Compact(document.CopyOutA("")), row.sorted);
    JsonObject expected = Parsed(row.sorted);
    // The same write goes to the sorted document and to a fresh parse of the sorted text. Equal
    // results show that paths still lead to the right containers after members have moved,
    // including the empty object that gains an "x".
    EXPECT_TRUE(document.SetInt32A(row.changed, 5) && expected.SetInt32A(row.changed, 5));
    EXPECT_EQ(Compact(document), Compact(expected));
  }
}

std::int32_t ByNumber(const JsonNode& first, const JsonNode& second, std::intptr_t sign) {
  // The sort passes its extra argument through as sign: 1 gives ascending order and -1 reverses
  // it. For 3 against 1 the comparison is 1, and sign -1 makes it -1, so 3 comes first. Equal
  // numbers give 0 either way.
  double a = first.GetDoubleA("k"), b = second.GetDoubleA("k");
  return static_cast<std::int32_t>(sign) * (a < b ? -1 : a > b ? 1 : 0);
}

TEST(Sorting, WithComparison) {
  struct Row {
    const char* input;
    std::intptr_t sign;
    const char* ids;
  };
  // Equal keys end in the order this quicksort leaves them, not in their first order.
  const Row rows[] = {
      {R"([{"k":1,"i":"a"},{"k":1,"i":"b"},{"k":0,"i":"c"}])", 1, "cba"},
      {R"([{"k":3,"i":"a"},{"k":1,"i":"b"},{"k":2,"i":"c"},{"k":5,"i":"d"},{"k":4,"i":"e"}])", 1,
       "bcaed"},
      {R"([{"k":3,"i":"a"},{"k":1,"i":"b"},{"k":2,"i":"c"}])", -1, "acb"},
      {R"({"x":{"k":2,"i":"a"},"y":{"k":1,"i":"b"}})", 1, "ba"},
  };
  for (const Row& row : rows) {
    JsonObject document = Parsed(row.input);
    document.SortA("", ByNumber, row.sign);
    std::string ids;
    for (std::int32_t i = 0; i < document.GetCountA(""); ++i) {
      // An index path also reaches an object's members by position, so one loop reads both arrays
      // and objects.
      ids += document.GetTextA(testing::At(i, ".i"));
    }
    EXPECT_EQ(ids, row.ids) << row.input;
  }
  JsonObject scalar = Parsed(R"({"s":"x"})");
  // Sorting a string or a missing path does nothing; in particular it does not create "missing".
  scalar.SortA("s", ByNumber, 1);
  scalar.SortW(u"missing", ByNumber, 1);
  EXPECT_EQ(Compact(scalar), R"({"s":"x"})");
}

TEST(Sorting, LargeArrayWithManyEqualKeys) {
  JsonObject document;
  document.ParseA("[]");
  // Each write lands one past the end and so creates the next element with its "k". The keys cycle
  // through 0, 2, 4, 1, 3, giving 600 of each.
  for (int i = 0; i < 3000; ++i) document.SetInt32A(testing::At(i, ".k"), (i * 7) % 5);
  document.SortA("", ByNumber, 1);
  for (int i = 1; i < 3000; ++i) {
    ASSERT_LE(document.GetInt32A(testing::At(i - 1, ".k")),
              document.GetInt32A(testing::At(i, ".k")));
  }
}

struct CountedOrder {
  std::int64_t calls = 0;
};

std::int32_t CountingByNumber(const JsonNode& first, const JsonNode& second,
                              std::intptr_t counter) {
  // The counter's address travels through the sort's integer argument, so the object must outlive
  // the sort. It is a local of the calling test.
  ++reinterpret_cast<CountedOrder*>(counter)->calls;
  return ByNumber(first, second, 1);
}

// Lists with many equal items made the quicksort peel off one item per partition, n^2/2
// comparisons; it stays within a few n log n, and an all-equal list keeps its order.
TEST(Sorting, ManyEqualItemsCostNLogN) {
  constexpr int kCount = 2000;
  constexpr std::int64_t kBound = 6 * kCount * 11;  // log2 of 2000 is 11; n^2/2 is 2,000,000
  struct Row {
    const char* name;
    int (*key)(int);
    // Keeping the order is required just of the row marked true; the others may move equal items.
    bool keepsOrder;
  };
  const Row rows[] = {
      {"all equal", [](int) { return 7; }, true},
      {"two alternating", [](int i) { return i % 2; }, false},
      {"five values", [](int i) { return (i * 7) % 5; }, false},
      {"zeros between others", [](int i) { return i % 2 ? 0 : i; }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = "[";
    for (int i = 0; i < kCount; ++i) {
      // "i" records the starting position so that moves can be seen later. The temporary strings
      // live until the whole expression ends, so the views handed to Cat stay valid.
      text += testing::Cat({i ? ",{\"k\":" : "{\"k\":", std::to_string(row.key(i)),
                            ",\"i\":", std::to_string(i), "}"});
    }
    JsonObject document = Parsed(text + "]");
    CountedOrder order;
    document.SortA("", CountingByNumber, reinterpret_cast<std::intptr_t>(&order));
    // The limit comes to 132,000 calls for 2,000 items.
    EXPECT_LE(order.calls, kBound);
    bool sorted = true, unmoved = true;
    for (int i = 0; i < kCount; ++i) {
      if (i) sorted &= ByNumber(document.GetItemA("", i - 1), document.GetItemA("", i), 1) <= 0;
      unmoved &= document.GetInt32A(testing::At(i, ".i")) == i;
    }
    EXPECT_TRUE(sorted);
    EXPECT_TRUE(unmoved || !row.keepsOrder);
  }
}

TEST(Merging, Json) {
  struct Row {
    const char* target;
    const char* path;
    const char* text;
    bool addMissing;
    bool result;
    const char* after;
  };
  // The result tells whether a value was written. Members absent from the target are skipped
  // unless addMissing is set, so the first row changes nothing and answers false. A non-object
  // replaces a member, or the node named by a path, but "[1]" is refused for the root object. Text
  // that is broken or empty leaves the target unchanged.
  const Row rows[] = {
      {R"({"a":{"y":3},"c":4})", "", R"({"a":{"x":1},"b":2})", false, false,
       R"({"a":{"y":3},"c":4})"},
      {R"({"a":{"y":3},"c":4})", "", R"({"a":{"x":1},"b":2})", true, true,
       R"({"a":{"y":3,"x":1},"c":4,"b":2})"},
      {R"({"a":{"y":3},"b":1})", "", R"({"a":5})", false, true, R"({"a":5,"b":1})"},
      {R"({"a":{"y":3}})", "", R"({"a":{}})", false, false, R"({"a":{"y":3}})"},
      {R"({"a":{"y":3}})", "", "[1]", false, false, R"({"a":{"y":3}})"},
      {R"({"a":{"y":3}})", "a", "[1]", false, true, R"({"a":[1]})"},
      {R"({"a":{"y":3}})", "", R"({"a":{"y":1.50}})", false, true, R"({"a":{"y":1.5}})"},
      {R"({"a":1})", "", "{\"a\":", false, false, R"({"a":1})"},
      {R"({"a":1})", "", "", false, false, R"({"a":1})"},
      {"[1]", "[0]", "{}", false, false, "[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Cat({row.target, " <- ", row.text}));
    JsonObject document = Parsed(row.target);
    EXPECT_EQ(document.MergeJsonA(row.path, row.text, 1, row.addMissing), row.result);
    EXPECT_EQ(Compact(document), row.after);
  }
  JsonObject document = Parsed(R"({"a":1})");
  EXPECT_FALSE(document.MergeJsonW(u"", u""));
  EXPECT_TRUE(document.MergeJsonW(u"", u"{\"a\":2,\"b\":3}", 1, true));
  EXPECT_EQ(Compact(document), R"({"a":2,"b":3})");
}

// {"k":{"k":...{"k":leaf}...}} nested depth times.
std::string Nested(int depth, std::string_view leaf) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"k\":";
  text += leaf;
  return text + std::string(static_cast<std::size_t>(depth), '}');
}

// Each level copied the rest of the text again, so a merge of two trees of one shape cost the
// square of their depth in time and memory (120 MB for 1,000 levels). It now needs no more than
// the tree it parses.
TEST(Merging, DeepTextCostsItsOwnSize) {
  // Each level adds six characters, so the deeper text has 600,001. Copying the remaining text at
  // every level would move about 30 billion characters, which makes a return to that cost plain.
  for (int depth : {1000, 100000}) {
    SCOPED_TRACE(depth);
    JsonObject document = Parsed(Nested(depth, "1"));
    std::string text = Nested(depth, "2");
    // Measured on the tree as nodes, which a merge makes of the levels it walks.
    ASSERT_TRUE(document.MergeJsonA("", Nested(depth, "1")));
    std::size_t before = document.HeapBytes();
    EXPECT_TRUE(document.MergeJsonA("", text));
    EXPECT_LE(document.HeapBytes() - before, before);
    EXPECT_EQ(Compact(document), text);
  }
}

// A member replaced by a merge keeps its node, so a handle on it reads the new value.
TEST(Merging, ReplacedMembersKeepTheirNodes) {
  std::string wide = "{", text = "{";
  for (int i = 0; i < 3000; ++i) {
    std::string key = testing::Cat({i ? ",\"m" : "\"m", std::to_string(i), "\":"});
    wide += key + "0";
    text += key + "{\"v\":" + std::to_string(i) + "}";
  }
  JsonObject document = Parsed(wide + "}");
  // The handle is taken before the merge and used after it, so it stays right only if the merge
  // changes the value inside the existing node.
  JsonNode last = document.GetItemA("", 2999);
  // addMissing is not needed, because every key in the text is already in the target.
  EXPECT_TRUE(document.MergeJsonA("", text + "}"));
  EXPECT_EQ(last.GetInt32A("v"), 2999);
  EXPECT_EQ(document.GetInt32A("m17.v"), 17);
  EXPECT_EQ(document.GetCountA(""), 3000);
  std::vector<std::string> keys;
  document.GetKeysA("", keys);
  // The last key is still at the end and the count is unchanged, so members were replaced in place
  // rather than removed and added again.
  EXPECT_EQ(keys[2999], "m2999");
}

}  // namespace
}  // namespace kestrave::json
