// Path target: a document parsed from the front of the input, then a script of path
// operations (readings, setters, members, elements, removal, writing) run on it, in the A and W
// forms. Checks that readings agree with each other, that handles stay usable, that a lone
// number set into a member or element reads as a member of a document reads it, that a copy
// holds the values of its source, and that what the writer writes in the end parses back into
// the same tree (round_trip.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "json/json.h"
#include "round_trip.h"
#include "tree_dump.h"

namespace {

using kestrave::fuzz::Fail;
using kestrave::fuzz::FuzzInput;
using kestrave::fuzz::WideBytes;
using kestrave::json::JsonNode;
using kestrave::json::JsonObject;

std::string ScriptPath(FuzzInput& input) { return kestrave::fuzz::PathText(input, 24); }

// Small indexes and positions, negative ones among them.
std::int32_t SmallIndex(FuzzInput& input) { return static_cast<std::int8_t>(input.Byte()) % 40; }

// A handle on some node of the document, found without changing it. Copies take it after the
// target's path is made: making a path may free nodes, and a handle on a freed node is the
// caller's fault. A source inside the target's own subtree is fine and meant to be tried.
JsonNode SourceIn(const JsonObject& document, FuzzInput& input) {
  std::string path = ScriptPath(input);
  std::int32_t index = SmallIndex(input);
  return index >= 0 ? document.GetItemA(path, index) : document.GetParentA(path);
}

void CheckListing(const JsonNode& node, const std::string& path) {
  std::int32_t count = node.GetCountA(path);
  std::vector<std::string> keys;
  std::int32_t listed = node.GetKeysA(path, keys);
  if (node.GetTypeA(path) == kestrave::json::kObject && listed != count) {
    Fail("GetKeysA disagrees with GetCountA");
  }
  std::vector<JsonNode> children;
  if (node.GetChildrenA(path, children) != count) Fail("GetChildrenA disagrees with GetCountA");
  for (const JsonNode& child : children) {
    if (child.GetTypeA("") == kestrave::json::kAbsent) Fail("an unbound child");
  }
}

void CheckReadings(const JsonNode& node, const std::string& path) {
  std::u16string wide = WideBytes(path);
  // An ASCII path is the same path in both forms.
  bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return c >= 0; });
  if (ascii && node.GetTypeA(path) != node.GetTypeW(wide)) Fail("GetTypeA and GetTypeW disagree");
  if (ascii && node.ExistsA(path) != node.ExistsW(wide)) Fail("ExistsA and ExistsW disagree");
  std::string text = node.GetTextA(path);
  std::string number = node.GetNumberTextA(path);
  if (!number.empty() && number != text) Fail("GetNumberTextA is no GetTextA");
  node.GetTextW(wide);
  node.GetDoubleA(path);
  node.GetInt64W(wide);
  node.GetInt32A(path);
  node.GetBoolW(wide);
  node.GetKeyA(path);
  node.GetParentA(path).ToJsonA();
}

// Whether text is made of a number's units and blanks only, one unit at least: a lone number
// token, good or bad.
bool NumberUnitsOnly(std::string_view text) {
  bool unit = false;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank && !(c >= '0' && c <= '9') && c != '.' && c != 'e' && c != 'E' && c != '+' &&
        c != '-') {
      return false;
    }
    unit = unit || !blank;
  }
  return unit;
}

// A lone number set by SetJson into a member or element (set: its answer) reads as the member
// of {"n":json} does: the same answer, kind and literal. It is read back through the path it
// was set at: the A and W forms of a path that is not ASCII name different members.
void CheckLoneNumber(const JsonObject& document, const std::string& path, std::u16string_view wide,
                     bool setWide, std::string_view json, bool set) {
  if (!(setWide ? document.GetParentW(wide) : document.GetParentA(path)).IsBound()) return;
  JsonObject member;
  bool read = member.ParseA(std::string("{\"n\":").append(json).append("}"));
  if (read != set) Fail("SetJson of a lone number answers otherwise than a member reads it");
  if (!set) return;
  const bool same = setWide ? document.GetTypeW(wide) == member.GetTypeA("n") &&
                                  document.GetTextW(wide) == member.GetTextW(u"n")
                            : document.GetTypeA(path) == member.GetTypeA("n") &&
                                  document.GetTextA(path) == member.GetTextA("n");
  if (!same) Fail("SetJson of a lone number reads otherwise than a member");
}

// A tree with the values of its numbers (a copy writes them with formatted texts) and without
// its root's key (a copy takes its place's).
std::u16string ValueDump(const JsonNode& root) {
  std::u16string out;
  bool top = true;
  kestrave::fuzz::ForEachNode(root, [&](const JsonNode& node, std::size_t children) {
    std::int32_t kind = node.GetTypeW(u"");
    out += static_cast<char16_t>(u'1' + kind);
    kestrave::fuzz::AppendField(out, top ? u"" : node.GetKeyW(u""));
    top = false;
    if (kind == kestrave::json::kDouble || kind == kestrave::json::kInteger) {
      char value[32];
      std::snprintf(value, sizeof value, "%a", node.GetDoubleW(u""));
      kestrave::fuzz::AppendField(out, WideBytes(value));
    } else {
      kestrave::fuzz::AppendField(out, node.GetTextW(u""));
    }
    kestrave::fuzz::AppendCount(out, children);
  });
  return out;
}

// The copy a copying operation made holds the values its source held before.
void CheckCopy(const std::u16string& source, bool copied, const JsonNode& copy) {
  if (copied && copy.IsBound() && ValueDump(copy) != source) {
    Fail("a copy holds other values than its source");
  }
}

constexpr int kMostCopies = 6;

// One operation of the script. Every argument is read into a local first: the order in which
// a call's arguments are evaluated differs between compilers, and a replay must read alike.
void RunStep(JsonObject& document, FuzzInput& input, int& copies) {
  std::uint8_t op = input.Byte();
  std::string path = ScriptPath(input);
  std::u16string wide = WideBytes(path);
  // A copy of an ancestor doubles the document, so a script makes only a few.
  bool copy = op % 26 == 12 || op % 26 == 21 || op % 26 == 25;
  if (copy && ++copies > kMostCopies) return;
  switch (op % 26) {
    case 0:
      CheckReadings(document, path);
      break;
    case 1:
      CheckListing(document, path);
      break;
    case 2:
      document.GetOrCreateA(path).ToJsonW();
      break;
    case 3:
      document.SetStringA(path, input.Text(64));
      break;
    case 4:
      document.SetStringW(wide, WideBytes(input.Text(64)));
      break;
    case 5:
      document.SetNullA(path);
      break;
    case 6:
      document.SetBoolW(wide, input.Byte());
      break;
    case 7:
      document.SetDoubleA(path, input.Double());
      break;
    case 8:
      document.SetInt64W(wide, static_cast<std::int64_t>(input.Bits(8)));
      break;
    case 9:
      document.SetInt32A(path, static_cast<std::int32_t>(input.Bits(4)));
      break;
    case 10:
    case 11: {
      std::int32_t options = input.Byte() & 3;
      std::string_view json = input.Text(4096);
      bool set = op % 26 == 10 ? document.SetJsonA(path, json, options)
                               : document.SetJsonW(wide, WideBytes(json), options);
      if (!(options & kestrave::json::kSkipOutside) && NumberUnitsOnly(json)) {
        CheckLoneNumber(document, path, wide, op % 26 == 11, json, set);
      }
      break;
    }
    case 12: {
      JsonNode target = document.GetOrCreateA(path);
      JsonNode source = SourceIn(document, input);
      std::u16string before = ValueDump(source);
      CheckCopy(before, target.SetCopyA("", source), target);
      break;
    }
    case 13:
      document.RemoveMemberA(path, input.Text(16));
      break;
    case 14:
      document.RemoveElementW(wide, SmallIndex(input));
      break;
    case 15:
      document.ClearA(path);
      break;
    case 16:
    case 17: {
      std::int32_t kind = input.Byte() % 8 - 1, position = SmallIndex(input);
      std::string_view key = input.Text(16);
      if (op % 26 == 16) {
        document.AddMemberW(wide, WideBytes(key), kind);
      } else {
        document.InsertMemberA(path, position, key, kind);
      }
      break;
    }
    case 18:
      document.AppendElementA(path, input.Byte() % 8 - 1);
      break;
    case 19: {
      std::int32_t kind = input.Byte() % 8 - 1, index = SmallIndex(input);
      document.InsertElementW(wide, index, kind);
      break;
    }
    case 20:
      document.GetItemA(path, SmallIndex(input)).ToJsonA();
      break;
    case 21: {
      std::int32_t index = SmallIndex(input);
      JsonNode target = document.GetOrCreateA(path);
      JsonNode source = SourceIn(document, input);
      std::u16string before = ValueDump(source);
      bool copied = target.SetElementCopyA("", index, source);
      CheckCopy(before, copied, target.GetItemA("", index));
      break;
    }
    case 22:
      document.MakeObjectA(path, input.Byte() - 8);
      break;
    case 23:
      document.MakeArrayW(wide, input.Byte() - 8);
      break;
    case 24: {
      std::uint8_t form = input.Byte();
      std::int32_t capacity = static_cast<std::int32_t>(input.Bits(2)) - 8;
      if (form & 4) {
        document.ToJsonW(wide, form & 1, form & 2, capacity);
      } else {
        document.ToJsonA(path, form & 1, form & 2, capacity);
      }
      break;
    }
    default: {
      JsonNode target = document.GetOrCreateA(path);
      std::string_view key = input.Text(16);
      JsonNode source = SourceIn(document, input);
      std::u16string before = ValueDump(source);
      if (op & 32) {
        bool copied = target.AddMemberCopyA("", key, source);
        CheckCopy(before, copied, target.GetMemberA("", key));
      } else if (op & 64) {
        bool copied = target.PutMemberCopyW(u"", WideBytes(key), source);
        CheckCopy(before, copied, target.GetMemberW(u"", WideBytes(key)));
      } else {
        bool copied = target.AppendCopyA("", source);
        CheckCopy(before, copied, target.GetItemA("", target.GetCountA("") - 1));
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::int32_t options = input.Byte() & 3;
  JsonObject document;
  document.ParseA(input.Text(65536), options);
  int copies = 0;
  for (int step = 0; step < 64 && !input.Empty(); ++step) RunStep(document, input, copies);
  CheckListing(document, "");
  document.ToJsonW(u"", true);
  kestrave::fuzz::CheckRoundTrip(document, true);
  return 0;
}
