// Standard JSON reads the same however the parser takes it: a value alone, and the same value
// beside something only the lenient grammar reads (a single-quoted string, an unquoted key),
// give the same answers to every reading of the public API, before and after the first change
// of each container. Texts that are not standard JSON keep their result code, error position
// and tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_test_util.h"

namespace kestrave::json {
namespace {

using Lines = std::vector<std::u16string>;
using testing::Cat;
using testing::U;

// A UTF-16 text as ASCII: units outside printable ASCII as <hex>.
std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7f && unit != '<') {
      out += static_cast<char>(unit);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "<%x>", static_cast<unsigned>(unit));
      out += hex;
    }
  }
  return out;
}

std::u16string Cat16(std::initializer_list<std::u16string_view> parts) {
  std::u16string joined;
  for (std::u16string_view part : parts) joined.append(part);
  return joined;
}

// GBK bytes a unit each, so that they can stand in a line beside UTF-16 texts.
std::u16string Widened(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return std::u16string(data, data + bytes.size());
}

template <typename Number>
std::u16string Num(Number number) {
  return U(std::to_string(number));
}

// The paths of these tests are ASCII.
std::string Narrow(std::u16string_view path) { return std::string(path.begin(), path.end()); }

std::u16string Index(std::size_t index) { return U(Cat({"[", std::to_string(index), "]"})); }

constexpr std::size_t kReadAll = 200;  // larger documents are read at a few nodes

// Every answer a reading gives for the node at path.
void ReadAt(const JsonNode& on, std::u16string_view path, Lines& out) {
  const std::string narrow = Narrow(path);
  std::vector<std::u16string> keys;
  std::int32_t listed = on.GetKeysW(path, keys);
  out.push_back(Cat16({u"kind ", Num(on.GetTypeW(path)), u" count ", Num(on.GetCountW(path)),
                       u" keys ", Num(listed)}));
  out.push_back(Cat16({u"key ", on.GetKeyW(path), u" / ", Widened(on.GetKeyA(narrow))}));
  out.push_back(Cat16({u"text ", on.GetTextW(path), u" / ", Widened(on.GetTextA(narrow))}));
  out.push_back(Cat16({u"number ", on.GetNumberTextW(path)}));
  out.push_back(Cat16({u"readings ", Num(std::bit_cast<std::uint64_t>(on.GetDoubleW(path))), u" ",
                       Num(on.GetInt64W(path)), u" ", Num(on.GetInt32W(path)), u" ",
                       Num(on.GetBoolW(path))}));
  // Lookups by key: a repeated key finds the later member, in the earlier one's place. A large
  // object is looked up at its first and last keys.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i == kReadAll && keys.size() > kReadAll + 2) i = keys.size() - 2;
    JsonNode member = on.GetMemberW(path, keys[i]);
    out.push_back(
        Cat16({u"member ", keys[i], u" ", Num(member.GetTypeW(u"")), u" ", member.ToJsonW()}));
  }
}

// The writes of the node at path.
void Writes(const JsonNode& on, std::u16string_view path, Lines& out) {
  out.push_back(Cat16({u"compact ", on.ToJsonW(path)}));
  out.push_back(Cat16({u"pretty ", on.ToJsonW(path, true)}));
  out.push_back(Cat16({u"raw ", on.ToJsonW(path, false, false)}));
  out.push_back(Cat16({u"gbk ", Widened(on.ToJsonA(Narrow(path)))}));
}

// A node below x (x itself when there are no indexes) by its index path and its kind.
struct NodePath {
  std::u16string path;
  std::vector<std::int32_t> indexes;
  std::int32_t kind;
};

// Calls visit(node, where) on x and the nodes below it in document order, at most limit of them,
// with a stack of its own (documents may be nested deeply).
template <typename Visit>
void Walk(const JsonNode& x, std::size_t limit, Visit visit) {
  std::vector<std::pair<JsonNode, NodePath>> stack{{x, NodePath{}}};
  std::vector<JsonNode> children;
  for (std::size_t visited = 0; !stack.empty() && visited < limit; ++visited) {
    auto [node, where] = std::move(stack.back());
    stack.pop_back();
    where.kind = node.GetTypeW(u"");
    visit(node, where);
    children.clear();
    node.GetChildrenW(u"", children);
    for (std::size_t i = children.size(); i-- > 0;) {
      NodePath below{where.path + Index(i), where.indexes, kAbsent};
      below.indexes.push_back(static_cast<std::int32_t>(i));
      stack.emplace_back(std::move(children[i]), std::move(below));
    }
  }
}

constexpr std::size_t kEveryNode = static_cast<std::size_t>(-1);

// The first nodes, the middle and the end of a large document.
std::vector<NodePath> Sample(const std::vector<NodePath>& paths) {
  if (paths.size() <= kReadAll) return paths;
  std::vector<NodePath> some;
  const std::size_t n = paths.size();
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, n / 2, n - 2, n - 1}) {
    some.push_back(paths[i]);
  }
  return some;
}

// How a value is put into a document: its standard text, its text beside a lenient part, the
// document parsed before, the parse, and where the value is found afterwards.
struct Form {
  const char* name;
  std::u16string (*standard)(std::u16string_view x);
  std::u16string (*lenient)(std::u16string_view x);
  const char16_t* before;
  bool (*parse)(JsonObject& document, std::u16string_view text, std::int32_t options,
                std::int32_t* code, std::int32_t* position);
  std::u16string (*at)(const JsonObject& document, bool lenient);
};

std::u16string InArray(std::u16string_view x) { return Cat16({u"[", x, u"]"}); }
std::u16string InArrayLenient(std::u16string_view x) { return Cat16({u"[", x, u",'x']"}); }
std::u16string InObject(std::u16string_view x) { return Cat16({u"{\"k\":", x, u"}"}); }
std::u16string InObjectLenient(std::u16string_view x) { return Cat16({u"{\"k\":", x, u",u:1}"}); }
std::u16string Alone(std::u16string_view x) { return std::u16string(x); }

bool ParseWide(JsonObject& document, std::u16string_view text, std::int32_t options,
               std::int32_t* code, std::int32_t* position) {
  return document.ParseW(text, options, code, position);
}

// The text in GBK, as the library converts it.
std::string Gbk(std::u16string_view text) {
  JsonObject converter = testing::Parsed("[0]");
  converter.SetStringW(u"[0]", text);
  return converter.GetTextA("[0]");
}

bool ParseGbk(JsonObject& document, std::u16string_view text, std::int32_t options,
              std::int32_t* code, std::int32_t* position) {
  return document.ParseA(Gbk(text), options, code, position);
}

bool SetInMember(JsonObject& document, std::u16string_view text, std::int32_t options,
                 std::int32_t* code, std::int32_t*) {
  bool ok = document.SetJsonW(u"a.b", text, options);
  *code = ok ? 0 : 1;
  return ok;
}

bool MergeIntoRoot(JsonObject& document, std::u16string_view text, std::int32_t options,
                   std::int32_t* code, std::int32_t*) {
  bool ok = document.MergeJsonW(u"", text, options);
  *code = ok ? 0 : 1;
  return ok;
}

std::u16string First(const JsonObject&, bool) { return u"[0]"; }
std::u16string MemberK(const JsonObject&, bool) { return u"k"; }
std::u16string RootOrFirst(const JsonObject&, bool lenient) { return lenient ? u"[0]" : u""; }
std::u16string InMemberB(const JsonObject&, bool) { return u"a.b[0]"; }
// A later top-level array adds its elements to an array target: the value is the last
// element, or the one before the lenient side's 'x'.
std::u16string LastAdded(const JsonObject& document, bool lenient) {
  return Index(static_cast<std::size_t>(document.GetCountW(u"") - (lenient ? 2 : 1)));
}

const Form kForms[] = {
    {"array", InArray, InArrayLenient, nullptr, ParseWide, First},
    {"object", InObject, InObjectLenient, nullptr, ParseWide, MemberK},
    {"gbk", InArray, InArrayLenient, nullptr, ParseGbk, First},
    {"member", InArray, InArrayLenient, u"{\"a\":{\"b\":0,\"c\":[1]}}", SetInMember, InMemberB},
    {"merged", InObject, InObjectLenient, u"{\"k\":null,\"m\":1}", MergeIntoRoot, MemberK},
    {"into an object", InArray, InArrayLenient, u"{\"old\":[1,2],\"o\":{\"p\":1}}", ParseWide,
     First},
    {"into an array", InArray, InArrayLenient, u"[5,[6],{\"p\":1}]", ParseWide, LastAdded},
};

// Containers only: a top-level scalar is read by rules of its own.
const Form kRootForm = {"root", Alone, InArrayLenient, nullptr, ParseWide, RootOrFirst};

// One of the two documents compared: a form, the text in it, the options.
struct Side {
  const Form* form;
  std::u16string text;
  bool lenient;
  std::int32_t options;

  JsonObject Make(Lines* out = nullptr) const {
    JsonObject document;
    if (form->before) document.ParseW(form->before);
    std::int32_t code = 99, position = 99;
    bool ok = form->parse(document, text, options, &code, &position);
    if (out) {
      out->push_back(Cat16({u"parse ", Num(ok), u" ", Num(code), u" ", Num(position)}));
    }
    return document;
  }
  std::u16string At(const JsonObject& document) const { return form->at(document, lenient); }
};

std::u16string MemberPath(std::u16string_view full, std::u16string_view key) {
  return full.empty() ? std::u16string(key) : Cat16({full, u".", key});
}

// A change of the container at path below on (on is the container itself when path is empty).
using Change = void (*)(JsonNode& on, std::u16string_view path);

// A handle on the first child taken before the change stays on it.
void HandleThroughChange(JsonNode& on, std::u16string_view path, Change change, Lines& out) {
  JsonNode first = on.GetItemW(path, 0);
  change(on, path);
  out.push_back(Cat16(
      {u"held ", Num(first.GetTypeW(u"")), u" ", (first.GetKeyW(u"")), u" ", first.ToJsonW()}));
}

// A change, and whether the container's first child is still there after it (a handle on a
// removed node is left dangling, as the API says).
struct ChangeRow {
  Change apply;
  bool keepsFirst;
};

// A consistent order of values: by kind, then by text.
std::int32_t ByText(const JsonNode& first, const JsonNode& second, std::intptr_t) {
  const std::int32_t kinds = first.GetTypeW(u"") - second.GetTypeW(u"");
  if (kinds != 0) return kinds;
  return first.GetTextW(u"").compare(second.GetTextW(u""));
}

const ChangeRow kArrayChanges[] = {
    {[](JsonNode& on, std::u16string_view path) {
       on.SetInt32W(Cat16({path, u"[]"}), 7);
     },
     true},
    {[](JsonNode& on, std::u16string_view path) { on.RemoveElementW(path, 0); }, false},
    {[](JsonNode& on, std::u16string_view path) {
       on.SetStringW(Cat16({path, u"[0]"}), u"s");
     },
     true},
    {[](JsonNode& on, std::u16string_view path) { on.InsertElementW(path, 0, kBoolean); }, true},
    {[](JsonNode& on, std::u16string_view path) { on.SortW(path, ByText); }, true},
    {[](JsonNode& on, std::u16string_view path) { on.ClearW(path); }, false},
};

// Write paths take an index on an object as one on an array, so members are reached by key or
// by a handle.
const ChangeRow kObjectChanges[] = {
    {[](JsonNode& on, std::u16string_view path) { on.SetInt32W(MemberPath(path, u"zz"), 7); },
     true},
    {[](JsonNode& on, std::u16string_view path) {
       on.RemoveMemberW(path, on.GetKeyW(Cat16({path, u"[0]"})));
     },
     false},
    {[](JsonNode& on, std::u16string_view path) { on.GetItemW(path, 0).SetStringW(u"", u"s"); },
     true},
    {[](JsonNode& on, std::u16string_view path) { on.InsertMemberW(path, 0, u"new", kBoolean); },
     true},
    {[](JsonNode& on, std::u16string_view path) { on.SortMembersW(path, 1); }, true},
    {[](JsonNode& on, std::u16string_view path) { on.SortW(path, ByText); }, true},
    {[](JsonNode& on, std::u16string_view path) { on.ClearW(path); }, false},
};

// The container at a node path: the value's own path for the value itself, so that the change
// is the first thing to touch it; a handle reached element by element below it.
JsonNode Reach(JsonObject& document, std::u16string_view at, const NodePath& container) {
  if (container.indexes.empty()) return document.Clone();
  JsonNode node = document.GetOrCreateW(at);
  for (std::int32_t index : container.indexes) node = node.GetItemW(u"", index);
  return node;
}

// Each change of the container made first on a fresh parse, and the writes after it; a large
// value gets the first two (a member or element added, one removed).
void ChangesAt(const Side& side, const NodePath& container, bool large, Lines& out) {
  const bool array = container.kind == kArray;
  const ChangeRow* begin = array ? std::begin(kArrayChanges) : std::begin(kObjectChanges);
  const ChangeRow* end = large   ? begin + 2
                         : array ? std::end(kArrayChanges)
                                 : std::end(kObjectChanges);
  for (const ChangeRow* change = begin; change != end; ++change) {
    for (bool held : {false, true}) {
      if (held && !change->keepsFirst) continue;
      JsonObject document = side.Make();
      const std::u16string at = side.At(document);
      JsonNode on = Reach(document, at, container);
      const std::u16string path = container.indexes.empty() ? at : u"";
      if (held) {
        HandleThroughChange(on, path, change->apply, out);
      } else {
        change->apply(on, path);
      }
      out.push_back(Cat16({u"count ", Num(on.GetCountW(path))}));
      out.push_back(Cat16({u"changed ", document.ToJsonW(at)}));
    }
  }
}

// Whether every child's parent is the node, and a second handle on a child is on the same node.
bool KnowsItsChildren(const JsonNode& node) {
  std::vector<JsonNode> children;
  node.GetChildrenW(u"", children);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ValueNode* child = children[i].GetNode();
    if (children[i].GetParentW(u"").GetNode() != node.GetNode() ||
        node.GetItemW(u"", static_cast<std::int32_t>(i)).GetNode() != child) {
      return false;
    }
  }
  return true;
}

// Everything the public API tells of the value on one side. A large value is changed at its
// top only.
Lines Observe(const Side& side, const std::vector<NodePath>& paths, bool large) {
  Lines out;
  {  // Writes and reads by path on a fresh parse.
    JsonObject document = side.Make(&out);
    const std::u16string at = side.At(document);
    Writes(document, at, out);
    for (const NodePath& node : Sample(paths)) {
      const std::u16string full = Cat16({at, node.path});
      ReadAt(document, full, out);
      // The empty path names no node; the root form reads its value there.
      if (!node.path.empty()) out.push_back(Cat16({u"exists ", Num(document.ExistsW(full))}));
    }
    Writes(document, at, out);
  }
  {  // Handles on every node.
    JsonObject document = side.Make();
    const std::u16string at = side.At(document);
    Walk(document.GetOrCreateW(at), kReadAll, [&out](const JsonNode& node, const NodePath&) {
      ReadAt(node, u"", out);
      out.push_back(Cat16({u"family ", Num(KnowsItsChildren(node))}));
    });
    Writes(document, at, out);
  }
  {  // Copies, read after their source is closed.
    JsonObject document = side.Make();
    JsonNode detached = document.CopyOutW(side.At(document));
    JsonObject other = testing::Parsed("{\"l\":[],\"m\":{}}");
    JsonNode x = document.GetOrCreateW(side.At(document));
    other.SetCopyW(u"c", x);
    other.AppendCopyW(u"l", x);
    if (x.GetTypeW(u"") == kArray) other.AppendElementsA("l", x);
    if (x.GetTypeW(u"") == kObject) other.MergeMembersA("m", x);
    document.Close();
    out.push_back(Cat16({u"copies ", other.ToJsonW(), u" ", detached.ToJsonW()}));
  }
  std::vector<NodePath> containers;
  for (const NodePath& node : paths) {
    if (node.kind == kArray || node.kind == kObject) containers.push_back(node);
  }
  if (large) containers.resize(std::min<std::size_t>(containers.size(), 1));
  for (const NodePath& container : Sample(containers)) ChangesAt(side, container, large, out);
  return out;
}

void ExpectSameLines(const Lines& standard, const Lines& lenient) {
  const std::size_t n = std::min(standard.size(), lenient.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (standard[i] != lenient[i]) {
      ADD_FAILURE() << "first difference at line " << i
                    << "\n standard: " << Printable(standard[i]).substr(0, 400)
                    << "\n  lenient: " << Printable(lenient[i]).substr(0, 400);
      return;
    }
  }
  EXPECT_EQ(standard.size(), lenient.size());
}

std::vector<NodePath> PathsOf(const Side& lenient) {
  JsonObject document = lenient.Make();
  std::vector<NodePath> paths;
  Walk(document.GetOrCreateW(lenient.At(document)), kEveryNode,
       [&paths](const JsonNode&, const NodePath& where) { paths.push_back(where); });
  return paths;
}

// Large values are put in the plain forms only, with the default options.
void ExpectSameReading(std::u16string_view x, bool large = false) {
  SCOPED_TRACE(Printable(x).substr(0, 300));
  {
    std::int32_t code = 99;
    JsonObject check;
    check.ParseW(InArrayLenient(x), 1, &code);
    ASSERT_EQ(code, 0) << "not a value of the lenient grammar";
  }
  std::vector<const Form*> forms;
  for (const Form& form : kForms) forms.push_back(&form);
  if (large) forms.resize(2);
  const std::size_t start = x.find_first_not_of(u" \t\r\n");
  if (start != x.npos && (x[start] == u'[' || x[start] == u'{')) forms.push_back(&kRootForm);
  for (const Form* form : forms) {
    for (std::int32_t options : {1, 0}) {
      if ((form->parse == ParseGbk || large) && options == 0) continue;
      SCOPED_TRACE(Cat({form->name, " options ", std::to_string(options)}));
      const Side standard{form, form->standard(x), false, options};
      const Side lenient{form, form->lenient(x), true, options};
      const std::vector<NodePath> paths = PathsOf(lenient);
      ExpectSameLines(Observe(standard, paths, large), Observe(lenient, paths, large));
    }
  }
}

// Standard values at the edges of the readers: every kind of escape, strings and keys around
// the lengths that fit a value's bytes, numbers around the forms that are kept packed,
// repeated keys, empty containers.
const char16_t* const kValues[] = {
    // Escapes of every kind, surrogates paired and alone, NUL, non-ASCII.
    uR"("")",
    uR"("\"")",
    uR"("\\")",
    uR"("\/")",
    uR"("a\/b")",
    uR"("\b\f\n\r\t")",
    uR"("\r\n")",
    uR"("\n")",
    uR"("x\ny")",
    uR"("\u0041")",
    uR"("\u00e9")",
    uR"("\u00E9")",
    uR"("\u4e2d\u6587")",
    uR"("\u0000")",
    uR"("a\u0000b")",
    uR"("\u0000\u0000")",
    uR"("\u001f")",
    uR"("\u007f")",
    uR"("\u0080")",
    uR"("\u00ff\u0100")",
    uR"("\uffff")",
    uR"("\ufeff")",
    uR"("\ud83d\ude00")",
    uR"("\uD83D\uDE00")",
    uR"("\ud83d")",
    uR"("\ude00")",
    uR"("\ude00\ud83d")",
    uR"("\ud83dx")",
    uR"("\ud83d\u0041")",
    uR"("x\ud83d")",
    uR"("\ud83d\ud83d\ude00")",
    uR"("\\u0041")",
    uR"("\\\"")",
    uR"("\"\\\/\b\f\n\r\t\u0041\u4e2d")",
    u"\"\u4e2d\u6587\"",
    u"\"\U0001F600\"",
    u"\"\xd83d\"",
    u"\"a\xdc00z\"",
    u"\"\x7f\x80\xff\u0100\"",
    u"\"\u2028\u2029\"",
    u"\"\uffff\ufeff\"",
    u"\"\u00e9t\u00e9\"",
    // Keys: escapes, path characters, repeated (the later replaces the earlier in its place),
    // equal once decoded, differing only late.
    uR"({"\u0041":1})",
    uR"({"a\/b":1,"a/b":2})",
    uR"({"\"":1,"\\":2})",
    uR"({"\u0000":1})",
    uR"({"\u0000":1,"\u0000":2})",
    uR"({"a\u0000":1,"a":2})",
    uR"({"ab":1,"a\u0000b":2})",
    uR"({"\ud83d\ude00":1})",
    u"{\"\\u4e2d\":1,\"\u4e2d\":2}",
    uR"({"a.b":1,"[0]":2,"a\\.b":3})",
    uR"({"a":1,"a":2})",
    uR"({"a":1,"b":2,"a":3})",
    uR"({"a":1,"a":2,"a":3})",
    uR"({"a":[1,2],"b":0,"a":{"x":1}})",
    uR"({"a":{"x":1},"a":[1]})",
    uR"({"a":"x","a":""})",
    uR"({"o":{"k":1,"k":2},"o":{"k":3}})",
    uR"({"a":1,"\u0061":2})",
    uR"({"\/":1,"/":2})",
    uR"({"abcdefgh":1,"abcdefgi":2,"abcdefghi":3,"abcdefgh":4})",
    uR"({"abcdefghijklmnop1":1,"abcdefghijklmnop2":2,"abcdefghijklmnop1":3})",
    u"{\"\u4e2d\u6587\":1,\"\u4e2d\u6587x\":2,\"\u4e2d\u6587\":3}",
    // Numbers: zero and sign, exponents, 17 to 24 digits, the 2^57, 2^63 and 2^64 edges.
    u"0",
    u"-0",
    u"1",
    u"-1",
    u"0.0",
    u"-0.0",
    u"0.5",
    u"1.0",
    u"10",
    u"123.456",
    u"1e5",
    u"1E5",
    u"1e+5",
    u"1E+5",
    u"1e-5",
    u"1.5e-3",
    u"1.5E-3",
    u"0e0",
    u"-0e-0",
    u"1e007",
    u"1E-0",
    u"100000000",
    u"2147483647",
    u"2147483648",
    u"-2147483648",
    u"-2147483649",
    u"4294967296",
    u"12345678901234567",
    u"123456789012345678",
    u"1234567890123456789",
    u"12345678901234567890",
    u"123456789012345678901234",
    u"-123456789012345678901234",
    u"144115188075855871",
    u"144115188075855872",
    u"144115188075855873",
    u"-144115188075855871",
    u"-144115188075855872",
    u"14411518807585587.1",
    u"1441151880758558.72",
    u"1441151880758558.8",
    u"99999999999999999.9",
    u"999999999999999999",
    u"9223372036854775807",
    u"9223372036854775808",
    u"-9223372036854775808",
    u"-9223372036854775809",
    u"18446744073709551615",
    u"18446744073709551616",
    u"0.1",
    u"0.30000000000000004",
    u"1e308",
    u"1.7976931348623157e308",
    u"1e309",
    u"-1e309",
    u"5e-324",
    u"1e-400",
    u"2.2250738585072014e-308",
    u"123456789012345678.5",
    u"0.000000000000000000001",
    u"1.23456789012345678901234567890",
    u"1234567890123456789012345678901",
    u"12345678901234567890123456789012",
    u"-1234567890123456789012345678901.5",
    // Literals and containers.
    u"true",
    u"false",
    u"null",
    u"[true,false,null]",
    uR"({"t":true,"f":false,"n":null})",
    u"[]",
    u"{}",
    u"[[]]",
    u"[{}]",
    uR"({"a":[]})",
    uR"({"a":{}})",
    uR"([[],{},[[]],{"a":{}}])",
    u"[ ]",
    u"{ }",
    u"[\n]",
    u"[1,2,3]",
    u"[1.5,-2.5,0]",
    u"[[1,2],[3,4]]",
    u"[1,1e5,2]",
    uR"([1,"a",2])",
    u"[1,[2],3]",
    u"[-0,0,-1]",
    u"[144115188075855871,144115188075855872]",
    uR"({"a":[1,2],"b":[3.5,[4]],"c":{"d":[[]]}})",
    uR"({"id":1,"name":"x","tags":["a","b"],"geo":{"lat":1.5,"lon":-2.25},"ok":true})",
};

// Texts with ~ where blanks go: between every token, and around the whole.
const char16_t* const kSpaced[] = {
    uR"(~{~"a"~:~[~1~,~"x"~,~{~}~,~[~]~,~-2.5e3~]~,~"b"~:~null~,~"c"~:~{~"d"~:~true~}~}~)",
    u"~[~]~",
    u"~{~}~",
    uR"(~[~"s"~,~0~,~false~]~)",
};

std::u16string Repeated(std::u16string_view unit, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::u16string Quoted(std::u16string_view text) { return Cat16({u"\"", text, u"\""}); }

// Strings of n units of one kind, and with an escape or a wide unit inside; objects whose keys
// are n + 1 units long and differ in their last unit, the first repeated at the end.
void AddLengths(std::vector<std::u16string>& values) {
  const char16_t* const units[] = {u"a", u"\xff", u"\u4e2d", u"\\n", u"\\u0041"};
  for (std::size_t n = 0; n <= 34; ++n) {
    for (const char16_t* unit : units) values.push_back(Quoted(Repeated(unit, n)));
    const std::u16string a = Repeated(u"a", n);
    values.push_back(Quoted(Cat16({a, u"\u4e2d", a})));
    values.push_back(Quoted(Cat16({a, u"\\t", a})));
    values.push_back(Cat16(
        {u"{", Quoted(a + u"b"), u":1,", Quoted(a + u"c"), u":2,", Quoted(a + u"b"), u":3}"}));
  }
}

// Objects of as many members as a small object holds without an index, and past that, with
// repeated keys; arrays of numbers of as many lengths.
void AddSizes(std::vector<std::u16string>& values) {
  for (std::size_t n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65, 100}) {
    std::string object = "{", array = "[";
    for (std::size_t i = 0; i < n; ++i) {
      object += Cat({i ? ",\"k" : "\"k", std::to_string(i), "\":", std::to_string(i)});
      array += Cat({i ? "," : "", std::to_string(i * 37 % 1000), i % 3 ? "" : ".5"});
    }
    values.push_back(U(object + "}"));
    values.push_back(U(Cat({object, ",\"k0\":\"first\",\"k", std::to_string(n / 2), "\":[]}"})));
    values.push_back(U(array + "]"));
  }
}

// Documents with a line break and indentation before most members, elements and closes, at
// widths whose runs end before, at and past 32 units, and single spaces between the numbers of
// a line (a long one behind each: a reader that took the line's indentation for the space would
// read a shorter number, not fail); in the second of each the lines differ from the width by
// one space, a tab or a carriage return.
void AddIndented(std::vector<std::u16string>& values) {
  const std::u16string digits = Repeated(u"7", 40);
  for (std::size_t width : {1, 2, 4, 8, 15, 16, 17, 31, 32, 33}) {
    for (bool uneven : {false, true}) {
      std::size_t line = 0;
      auto lineBreak = [&](std::size_t depth) {
        const char16_t* const odd[] = {u"", u" ", u"\t", u"\r"};
        return Cat16({uneven && ++line % 2 ? u"\r\n" : u"\n", Repeated(u" ", width * depth),
                      uneven ? odd[line % 4] : u""});
      };
      std::u16string text = u"{";
      for (std::size_t i = 0; i < 3; ++i) {
        text += Cat16({i ? u"," : u"",
                       lineBreak(1),
                       u"\"k",
                       Num(i),
                       u"\": [",
                       lineBreak(2),
                       u"{",
                       lineBreak(3),
                       u"\"a\": true,",
                       lineBreak(3),
                       u"\"b\": [",
                       lineBreak(4),
                       u"1, ",
                       digits,
                       u", 2,",
                       lineBreak(4),
                       u"3, ",
                       digits,
                       u"]",
                       lineBreak(2),
                       u"},",
                       lineBreak(2),
                       u"null",
                       lineBreak(1),
                       u"]"});
      }
      values.push_back(text + lineBreak(0) + u"}");
    }
  }
}

std::vector<std::u16string> StandardValues() {
  std::vector<std::u16string> values(std::begin(kValues), std::end(kValues));
  const char16_t* const blanks[] = {u"", u" ", u"\t", u"\r", u"\n", u" \t\r\n \n\r\t  \t\t\r\n\n "};
  for (const char16_t* spaced : kSpaced) {
    for (const char16_t* blank : blanks) {
      std::u16string value;
      for (const char16_t* c = spaced; *c; ++c) {
        if (*c == u'~') {
          value += blank;
        } else {
          value += *c;
        }
      }
      values.push_back(value);
    }
  }
  AddLengths(values);
  AddSizes(values);
  AddIndented(values);
  return values;
}

TEST(StandardText, ReadsAsTheLenientParserReadsIt) {
  for (const std::u16string& x : StandardValues()) ExpectSameReading(x);
}

// Documents past the sizes a cell's fields might hold: long strings and keys, long arrays,
// wide objects, deep nesting.
TEST(StandardText, LargeValuesReadAsTheLenientParserReadsThem) {
  std::vector<std::u16string> values;
  const std::u16string text = Repeated(u"a", 65536);
  values.push_back(Quoted(text));
  values.push_back(Cat16({u"{", Quoted(text), u":1,", Quoted(text + u"b"), u":2}"}));
  for (std::size_t n : {65535u, 65536u}) {
    std::string numbers = "[";
    for (std::size_t i = 0; i < n; ++i) numbers += Cat({i ? "," : "", std::to_string(i)});
    values.push_back(U(numbers + "]"));
  }
  std::string strings = "[", members = "{";
  for (std::size_t i = 0; i < 65536; ++i) {
    strings += i ? ",\"s\"" : "\"s\"";
    members += Cat({i ? ",\"" : "\"", std::to_string(i % 60000), "\":", std::to_string(i)});
  }
  values.push_back(U(strings + "]"));
  values.push_back(U(members + "}"));
  for (std::size_t depth : {1000u}) {
    values.push_back(Cat16({Repeated(u"[", depth), u"1", Repeated(u"]", depth)}));
    values.push_back(Cat16({Repeated(u"{\"a\":", depth), u"[]", Repeated(u"}", depth)}));
    values.push_back(Cat16({Repeated(u"[{\"a\":", depth), u"0", Repeated(u"}]", depth)}));
  }
  for (const std::u16string& x : values) ExpectSameReading(x, true);
}

struct HandOverCase {
  const char16_t* text;
  std::int32_t options;
  std::int32_t code;
  std::int32_t position;
  const char* tree;  // the compact text of the root afterwards, as Printable writes it
};

// Texts that are not standard JSON: the lenient grammar's reading of each.
const HandOverCase kHandOverCases[] = {
    // Trailing text after the root.
    {u"[1]x", 1, -6, 0, "[]"},
    {u"{\"a\":1}x", 1, -6, 0, "{}"},
    {u"[1] x", 1, -6, 0, "[]"},
    {u"[1]]", 1, -6, 0, "[]"},
    {u"{}}", 1, -6, 0, "{}"},
    {u"[1],", 1, -6, 0, "[]"},
    {u"{\"a\":1},", 1, -6, 0, "{}"},
    {u"[1]\"x\"", 1, -6, 0, "[]"},
    {u"[1]1", 1, -6, 0, "[]"},
    // Several roots: later ones add to or replace the first.
    {u"[1][2]", 1, 0, 0, "[1,2]"},
    {u"{\"a\":1}{\"b\":2}", 1, 0, 0, "{\"a\":1,\"b\":2}"},
    {u"{\"a\":1}[2]", 1, 0, 0, "[2]"},
    {u"[1]{\"a\":2}", 1, 0, 0, "{\"a\":2}"},
    {u"[1] [2]", 1, 0, 0, "[1,2]"},
    {u"{\"a\":1} {\"a\":2}", 1, 0, 0, "{\"a\":2}"},
    {u"{\"a\":1}{\"a\":2}", 1, 0, 0, "{\"a\":2}"},
    // Top-level scalars.
    {u"1", 1, 0, 0, "1"},
    {u"-1", 1, 0, 0, "-1"},
    {u" 1", 1, 0, 0, " 1"},
    {u"1 ", 1, 0, 0, "1 "},
    {u"1.5e3", 1, 0, 0, "1.5e3"},
    {u"\"a\"", 1, 0, 0, "\"a\""},
    {u" \"a\"", 1, -6, 0, "{}"},
    {u"\"a\" ", 1, -6, 0, "{}"},
    {u"\"\"", 1, 0, 0, "\"\""},
    {u"\"\\u0041\"", 1, 0, 0, "\"A\""},
    {u"true", 1, 0, 0, "true"},
    {u"true ", 1, -6, 0, "{}"},
    {u" true", 1, -6, 0, "{}"},
    {u"null", 1, 0, 0, "null"},
    {u"false", 1, 0, 0, "false"},
    // Comments.
    {u"[1/*c*/]", 1, -6, 1, "[]"},
    {u"[1,//c\n2]", 1, -6, 3, "[]"},
    {u"/*c*/[1]", 1, -6, 0, "{}"},
    {u"[1]//c", 1, -6, 0, "[]"},
    {u"{\"a\"/*c*/:1}", 1, -4, 4, "{}"},
    {u"# c\n[1]", 1, -6, 0, "{}"},
    // Commas with nothing between or after them.
    {u"[1,]", 1, 0, 0, "[1]"},
    {u"{\"a\":1,}", 1, 0, 0, "{\"a\":1}"},
    {u"[1,,2]", 1, 0, 0, "[1,2]"},
    {u"[,1]", 1, 0, 0, "[1]"},
    {u"{,\"a\":1}", 1, -6, 0, "{}"},
    {u"[1,2,,]", 1, 0, 0, "[1,2]"},
    {u"{\"a\":[1,],\"b\":2}", 1, 0, 0, "{\"a\":[1],\"b\":2}"},
    // Single quotes.
    {u"['a']", 1, 0, 0, "[\"a\"]"},
    {u"{'a':1}", 1, 0, 0, "{\"a\":1}"},
    {u"{\"a\":'b'}", 1, 0, 0, "{\"a\":\"b\"}"},
    {u"['it\\'s']", 1, 0, 0, "[\"it\\\\'s\"]"},
    {u"[\"a\",'b\"c']", 1, 0, 0, "[\"a\",\"b\\\"c\"]"},
    // Unquoted keys.
    {u"{a:1}", 1, 0, 0, "{\"a\":1}"},
    {u"{a b:1}", 1, 0, 0, "{\"a b\":1}"},
    {u"{1:2}", 1, 0, 0, "{\"1\":2}"},
    {u"{a:1,\"b\":2}", 1, 0, 0, "{\"a\":1,\"b\":2}"},
    {u"{\"b\":2,a:1}", 1, 0, 0, "{\"b\":2,\"a\":1}"},
    {u"{true:1}", 1, 0, 0, "{\"true\":1}"},
    // The empty key.
    {u"{\"\":1}", 1, -4, 3, "{}"},
    {u"{\"a\":1,\"\":2}", 1, -4, 9, "{}"},
    {u"[{\"\":1}]", 1, -4, 4, "[]"},
    {u"{\"\":1}", 0, -4, 3, "{}"},
    // Escapes outside the standard ones, control units inside strings.
    {u"[\"\\q\"]", 1, 0, 0, "[\"\\\\q\"]"},
    {u"[\"\\x41\"]", 1, 0, 0, "[\"\\\\x41\"]"},
    {u"[\"\\u12\"]", 1, -7, 1, "[]"},
    {u"[\"\\u12g4\"]", 1, 0, 0, "[\"<1200>\"]"},
    {u"[\"\\U0041\"]", 1, 0, 0, "[\"\\\\U0041\"]"},
    {u"[\"\\'\"]", 1, 0, 0, "[\"\\\\'\"]"},
    {u"[\"\\0\"]", 1, 0, 0, "[\"\\\\0\"]"},
    {u"[\"a\tb\"]", 1, 0, 0, "[\"a\\tb\"]"},
    {u"[\"a\nb\"]", 1, 0, 0, "[\"a\\nb\"]"},
    {u"[\"a\033\"]", 1, 0, 0, "[\"a<1b>\"]"},
    {u"[\"\\u00\"]", 1, -7, 1, "[]"},
    {u"{\"\\q\":1}", 1, 0, 0, "{\"\\\\q\":1}"},
    {u"{\"a\tb\":1}", 1, 0, 0, "{\"a\\tb\":1}"},
    // Number tokens outside the standard grammar.
    {u"[01]", 1, 0, 0, "[01]"},
    {u"[-01]", 1, 0, 0, "[-01]"},
    {u"[+1]", 1, 0, 0, "[+1]"},
    {u"[.5]", 1, 0, 0, "[.5]"},
    {u"[1.]", 1, 0, 0, "[1.]"},
    {u"[1.e5]", 1, 0, 0, "[1.e5]"},
    {u"[1e]", 1, 0, 0, "[1e]"},
    {u"[1e+]", 1, 0, 0, "[1e+]"},
    {u"[-]", 1, 0, 0, "[-]"},
    {u"[--1]", 1, 0, 0, "[--1]"},
    {u"[0x10]", 1, -6, 1, "[]"},
    {u"[Infinity]", 1, -6, 1, "[]"},
    {u"[NaN]", 1, -6, 1, "[]"},
    {u"[-Infinity]", 1, -6, 1, "[]"},
    {u"[1 2]", 1, 0, 0, "[1 2]"},
    {u"[1-2]", 1, 0, 0, "[1-2]"},
    {u"{\"a\":01}", 1, 0, 0, "{\"a\":01}"},
    {u"{\"a\":1.}", 1, 0, 0, "{\"a\":1.}"},
    {u"[00]", 1, 0, 0, "[00]"},
    {u"[1E+]", 1, 0, 0, "[1E+]"},
    {u"[1_000]", 1, -6, 1, "[]"},
    {u"{\"a\":+1}", 1, 0, 0, "{\"a\":+1}"},
    {u"{\"a\":.5}", 1, 0, 0, "{\"a\":.5}"},
    // Words that are no literal.
    {u"[tru]", 1, -6, 1, "[]"},
    {u"[True]", 1, -6, 1, "[]"},
    {u"[nul]", 1, -6, 1, "[]"},
    {u"[nulll]", 1, -6, 1, "[]"},
    {u"[truex]", 1, -6, 1, "[]"},
    {u"[t]", 1, -6, 1, "[]"},
    {u"{\"a\":fals}", 1, -6, 5, "{}"},
    {u"[NULL]", 1, -6, 1, "[]"},
    // Structure errors, also after a long standard beginning.
    {u"[1,2", 1, -5, 5, "[]"},
    {u"{\"a\":1", 1, -5, 7, "{}"},
    {u"{\"a\"", 1, -6, 0, "{}"},
    {u"{\"a\":", 1, -6, 5, "{}"},
    {u"{\"a\" 1}", 1, -4, 5, "{}"},
    {u"[1:2]", 1, -6, 1, "[]"},
    {u"{\"a\",1}", 1, -6, 0, "{}"},
    {u"[}", 1, -6, 1, "[]"},
    {u"{]", 1, -6, 0, "{}"},
    {u"]", 1, -6, 0, "{}"},
    {u"}", 1, -6, 0, "{}"},
    {u"[[1]", 1, -5, 5, "[]"},
    {u"[[[[[[[[[[1]]]]]", 1, -5, 17, "[]"},
    {u"{\"a\":[1,2,{\"b\":[3,", 1, -5, 19, "{}"},
    {u"[1,2,3,4,5,6,7,8,9,10,x]", 1, -6, 22, "[]"},
    {u"{\"a\":\"0123456789012345678901234567890123456789", 1, -7, 2, "{}"},
    {u"[\"abc", 1, -7, 1, "[]"},
    {u"{\"a\":1 \"b\":2}", 1, -6, 5, "{}"},
    {u"[1 \"b\"]", 1, -6, 1, "[]"},
    {u"{\"a\":{\"b\":{\"c\":[1,2,3],\"d\":x}}}", 1, -6, 27, "{}"},
    // Blanks other than the four of the standard.
    {u"[\v1]", 1, 0, 0, "[<b>1]"},
    {u"[\f1]", 1, 0, 0, "[<c>1]"},
    {u"[\u00a01]", 1, -6, 1, "[]"},
    {u"[\n                                        1,\n                                        "
     u"\v2]",
     1, 0, 0, "[1,<b>2]"},
    {u"[\u30001]", 1, -6, 1, "[]"},
    {u"\ufeff[1]", 1, -6, 0, "{}"},
    {u"[1\u2028]", 1, -6, 1, "[]"},
    {u"[1,\u00a0 2]", 1, -6, 3, "[]"},
    {u"{\"a\"\u00a0:1}", 1, -4, 4, "{}"},
    // Blanks alone.
    {u" ", 1, 0, 0, "{}"},
    {u"\n", 1, 0, 0, "{}"},
    {u"  \t", 1, 0, 0, "{}"},
    // Characters outside all containers skipped.
    {u"x{\"a\":1}x", 3, 0, 0, "{\"a\":1}"},
    {u"x{\"a\":1}x", 2, 0, 0, "{\"a\":1}"},
    {u"{\"a\":1}", 2, 0, 0, "{\"a\":1}"},
    {u" [1] ", 3, 0, 0, "[1]"},
    {u"[1]x[2]", 3, 0, 0, "[1,2]"},
    {u"\"s\"", 3, 0, 0, "{}"},
    {u"1", 3, 0, 0, "{}"},
};

TEST(StandardText, OtherTextsKeepTheirCodesPositionsAndTrees) {
  for (const HandOverCase& row : kHandOverCases) {
    SCOPED_TRACE(Printable(row.text));
    JsonObject document;
    std::int32_t code = 99, position = 99;
    EXPECT_EQ(document.ParseW(row.text, row.options, &code, &position), row.code == 0);
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(position, row.position);
    EXPECT_EQ(Printable(document.ToJsonW()), row.tree);
  }
}

}  // namespace
}  // namespace kestrave::json
