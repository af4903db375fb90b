// The model check's script, built once against each library (see model_script.h). Every
// answer goes into the log as text, written so that the mended differences log alike: the
// empty key, which the present writer writes as \u0000 and the model as "" (unescaped too), and
// the double of an integer beyond 64 bits, which the model read from the saturated integer.
// Where the model makes a number that it writes as a text that does not read back (NaN and the
// infinities, a number set with blanks around it into a container), where it refused a lone
// number with blanks around it that the present library reads as a member would, and where it
// copied an integer beyond 64 bits as the saturated integer, the two part. Against the
// present library the script checks that its last tree is written as text that reads back into
// it (round_trip.h).
#include "model_script.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "json/json.h"
#include "tree_dump.h"
#if defined(KESTRAVE_ROUND_TRIP)
#include "round_trip.h"
#endif

#ifndef KESTRAVE_MODEL_RUN
#error "KESTRAVE_MODEL_RUN names the run of this build"
#endif

namespace {

using kestrave::fuzz::FuzzInput;
using kestrave::fuzz::WideBytes;
using kestrave::json::JsonNode;
using kestrave::json::JsonObject;

std::u16string Number(std::int64_t value) { return WideBytes(std::to_string(value)); }

// Written text with the empty key in the model's spelling. Only an empty key is written with a
// \u escape, and only whole: every other backslash is escaped itself.
std::u16string WithEmptyKeys(std::u16string text) {
  for (std::size_t at = 0; (at = text.find(u"\"\\u0000\"", at)) != std::u16string::npos;) {
    text.replace(at, 8, u"\"\"");
  }
  return text;
}

// A GBK text's bytes as units, its empty keys in the model's spelling: a quote is never a
// lead byte, so a backslash behind one is a backslash.
std::u16string Narrowed(std::string_view text) { return WithEmptyKeys(WideBytes(text)); }

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// Whether json (in the form of the call: A as GBK, W as units) is one number once the blanks
// around it are cut, and had some: the model read such a text whole, blanks included, where a
// sign behind a blank beside the exponent's made no number (" -1e+5").
bool LoneNumberInBlanks(std::string_view json, bool wide, std::int32_t options) {
  json = json.substr(0, json.find('\0'));
  std::size_t first = 0, end = json.size();
  while (first < end && IsBlank(static_cast<unsigned char>(json[first]))) ++first;
  while (end > first && IsBlank(static_cast<unsigned char>(json[end - 1]))) --end;
  if (first == 0 && end == json.size()) return false;
  JsonObject lone;
  std::string_view inner = json.substr(first, end - first);
  if (wide) {
    lone.ParseW(WideBytes(inner), options);
  } else {
    lone.ParseA(inner, options);
  }
  std::int32_t kind = lone.GetTypeA("");
  return kind == kestrave::json::kDouble || kind == kestrave::json::kInteger;
}

// Whether a node below root (or root) is an integer beyond 64 bits, whose literal is no
// saturated integer's: the model's copies of it wrote the saturated integer.
bool HoldsLongInteger(const JsonNode& root) {
  bool found = false;
  kestrave::fuzz::ForEachNode(root, [&found](const JsonNode& node, std::size_t) {
    if (found || node.GetTypeW(u"") != kestrave::json::kInteger) return;
    std::int64_t value = node.GetInt64W(u"");
    found = (value == INT64_MAX || value == INT64_MIN) && node.GetTextW(u"") != Number(value);
  });
  return found;
}

// The document a merge's text makes, read in the form of the call.
bool MergedHoldsLongInteger(std::string_view json, bool wide, std::int32_t options) {
  JsonObject merged;
  if (wide) {
    merged.ParseW(WideBytes(json), options);
  } else {
    merged.ParseA(json, options);
  }
  return HoldsLongInteger(merged);
}

class Script {
 public:
  explicit Script(FuzzInput& input) : input_(input) {}

  model_check::Log Run();

 private:
  void Put(std::u16string entry) { log_.entries.push_back(std::move(entry)); }
  void Put(bool value) { Put(std::u16string(1, value ? u'1' : u'0')); }
  void Put(std::int64_t value) { Put(Number(value)); }
  // The answers logged so far are the last ones compared.
  void Part() { log_.agreeingEntries = std::min(log_.agreeingEntries, log_.entries.size()); }
  // The model wrote a text of over 1024 units without escapes through a null table: such a
  // write is logged escaped on both sides.
  void PutWritten(const JsonNode& node, std::u16string_view path, bool pretty, bool escape) {
    // Measured in the model's spelling, so that both sides choose alike.
    std::u16string text = WithEmptyKeys(node.ToJsonW(path, pretty, true));
    if (!escape && text.size() <= 1024) {
      Put(WithEmptyKeys(node.ToJsonW(path, pretty, false)));
      return;
    }
    Put(std::move(text));
  }
  void PutDouble(const JsonNode& node, const std::string& path) {
    std::int64_t whole = node.GetInt64A(path);
    if (node.GetTypeA(path) == kestrave::json::kInteger &&
        (whole == INT64_MAX || whole == INT64_MIN)) {
      Put(std::u16string(u"beyond 64 bits"));
      return;
    }
    double value = node.GetDoubleA(path);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put(static_cast<std::int64_t>(bits));
  }
  // After a change at path (read in the form the change took): a number left there without
  // text is where the two part.
  template <typename Path>
  void NoteCleared(const Path& path) {
    std::int32_t kind, length;
    if constexpr (sizeof(path[0]) == 2) {
      kind = document_.GetTypeW(path);
      length = static_cast<std::int32_t>(document_.GetTextW(path).size());
    } else {
      kind = document_.GetTypeA(path);
      length = static_cast<std::int32_t>(document_.GetTextA(path).size());
    }
    bool number = kind == kestrave::json::kDouble || kind == kestrave::json::kInteger;
    if (number && length == 0) Part();
  }
  // Where the model holds a number below root (walked whole: a path is not read without making
  // it) that it writes as no number (printf's nan or inf)
  // or, in a container, with blanks around it, which the present library refuses or drops.
  void NoteUnwritable(const JsonNode& root) {
    if (log_.agreeingEntries != SIZE_MAX) return;
    kestrave::fuzz::ForEachNode(root, [this](const JsonNode& node, std::size_t) {
      std::int32_t kind = node.GetTypeW(u"");
      if (kind != kestrave::json::kDouble && kind != kestrave::json::kInteger) return;
      std::u16string text = node.GetTextW(u"");
      bool inside = node.GetParentW(u"").GetTypeW(u"") != kestrave::json::kAbsent;
      bool blankEnd = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
      if (text.find_first_of(u"ni") != std::u16string::npos || (inside && blankEnd)) Part();
    });
  }
  std::string Path() { return kestrave::fuzz::PathText(input_, 16); }
  std::int32_t SmallIndex() { return static_cast<std::int8_t>(input_.Byte()) % 24; }
  std::int32_t Kind() { return input_.Byte() % 8 - 1; }
  // A handle on a node of the document, taken without changing it, after the target's path
  // is made (making may free nodes).
  JsonNode Source() {
    std::string path = Path();
    std::int32_t index = SmallIndex();
    return index >= 0 ? document_.GetItemA(path, index) : document_.GetParentA(path);
  }

  void Read(std::uint8_t op, const std::string& path);
  void Set(std::uint8_t op, const std::string& path);
  void Build(std::uint8_t op, const std::string& path);
  void Copy(std::uint8_t op, const std::string& path);
  void Bulk(std::uint8_t op, const std::string& path);
  void Step();

  FuzzInput& input_;
  JsonObject document_;
  model_check::Log log_;
  int copies_ = 0;
};

// A consistent order: by kind, then by text (an inconsistent one leaves the order unspecified).
std::int32_t ByText(const JsonNode& first, const JsonNode& second, std::intptr_t) {
  std::int32_t kinds = first.GetTypeA("") - second.GetTypeA("");
  return kinds ? kinds : first.GetTextW(u"").compare(second.GetTextW(u""));
}

void Script::Read(std::uint8_t op, const std::string& path) {
  std::u16string wide = WideBytes(path);
  switch (op % 6) {
    case 0:
      Put(static_cast<std::int64_t>(document_.GetTypeA(path)));
      Put(static_cast<std::int64_t>(document_.GetCountW(wide)));
      Put(document_.ExistsA(path));
      break;
    case 1:
      Put(document_.GetTextW(wide));
      Put(Narrowed(document_.GetNumberTextA(path)));
      Put(document_.GetKeyW(wide));
      break;
    case 2:
      Put(document_.GetBoolA(path));
      PutDouble(document_, path);
      Put(document_.GetInt64W(wide));
      Put(static_cast<std::int64_t>(document_.GetInt32A(path)));
      break;
    case 3: {
      std::vector<std::u16string> keys{u"before"};
      Put(static_cast<std::int64_t>(document_.GetKeysW(wide, keys)));
      for (const std::u16string& key : keys) Put(key);
      break;
    }
    case 4: {
      std::int32_t index = SmallIndex();
      PutWritten(document_.GetItemA(path, index), u"", false, true);
      PutWritten(document_.GetParentW(wide), u"", false, true);
      break;
    }
    default:
      PutWritten(document_, wide, op & 8, op & 16);
      Put(Narrowed(document_.ToJsonA(path, op & 32)));
      break;
  }
}

void Script::Set(std::uint8_t op, const std::string& path) {
  std::u16string wide = WideBytes(path);
  switch (op % 9) {
    case 0:
      Put(document_.SetStringA(path, input_.Text(32)));
      break;
    case 1:
      Put(document_.SetStringW(wide, WideBytes(input_.Text(32))));
      break;
    case 2:
      Put(document_.SetNullA(path));
      break;
    case 3:
      Put(document_.SetBoolW(wide, input_.Byte()));
      break;
    case 4: {
      double value = input_.Double();
      if (!std::isfinite(value)) Part();
      Put(document_.SetDoubleA(path, value));
      break;
    }
    case 5:
      Put(document_.SetInt64W(wide, static_cast<std::int64_t>(input_.Bits(8))));
      break;
    case 6:
      Put(document_.SetInt32A(path, static_cast<std::int32_t>(input_.Bits(4))));
      break;
    case 7: {
      std::int32_t options = input_.Byte() & 3;
      std::string_view json = input_.Text(1024);
      bool parsed = op & 16 ? document_.SetJsonW(wide, WideBytes(json), options)
                            : document_.SetJsonA(path, json, options);
      NoteUnwritable(document_);
      if (!parsed && LoneNumberInBlanks(json, op & 16, options)) Part();
      Put(parsed);
      if (op & 16) {
        NoteCleared(wide);
      } else {
        NoteCleared(path);
      }
      break;
    }
    default:
      document_.ClearA(path);
      NoteCleared(path);
      break;
  }
}

void Script::Build(std::uint8_t op, const std::string& path) {
  std::u16string wide = WideBytes(path);
  switch (op % 8) {
    case 0: {
      std::int32_t kind = Kind();
      std::string_view key = input_.Text(12);
      PutWritten(document_.AddMemberA(path, key, kind), u"", false, true);
      break;
    }
    case 1: {
      std::int32_t kind = Kind(), position = SmallIndex();
      std::string_view key = input_.Text(12);
      PutWritten(document_.InsertMemberW(wide, position, WideBytes(key), kind), u"", false, true);
      break;
    }
    case 2:
      Put(document_.RemoveMemberA(path, input_.Text(12)));
      break;
    case 3:
      PutWritten(document_.AppendElementW(wide, Kind()), u"", false, true);
      break;
    case 4: {
      std::int32_t kind = Kind(), index = SmallIndex();
      PutWritten(document_.InsertElementA(path, index, kind), u"", false, true);
      break;
    }
    case 5:
      Put(document_.RemoveElementW(wide, SmallIndex()));
      break;
    case 6:
      Put(document_.MakeObjectA(path, input_.Byte() - 8));
      break;
    default:
      Put(document_.MakeArrayW(wide, input_.Byte() - 8));
      break;
  }
}

// Copies of an ancestor double the document, so a script makes only a few.
constexpr int kMostCopies = 6;

void Script::Copy(std::uint8_t op, const std::string& path) {
  if (++copies_ > kMostCopies) return;
  std::uint8_t form = op % 7;
  std::string_view key = form == 2 || form == 3 ? input_.Text(12) : std::string_view();
  std::int32_t index = form == 1 ? SmallIndex() : 0;
  JsonNode target = document_.GetOrCreateA(path);
  JsonNode source = Source();
  // Read before the copy: a copy into an ancestor of the source frees the source's node.
  bool longInteger = HoldsLongInteger(source);
  bool copied;
  switch (form) {
    case 0:
      copied = target.SetCopyA("", source);
      break;
    case 1:
      copied = target.SetElementCopyA("", index, source);
      break;
    case 2:
      copied = target.AddMemberCopyA("", key, source);
      break;
    case 3:
      copied = target.PutMemberCopyW(u"", WideBytes(key), source);
      break;
    case 4:
      copied = target.AppendCopyA("", source);
      break;
    case 5:
      copied = target.MergeMembersA("", source);
      break;
    default:
      copied = target.AppendElementsA("", source);
      break;
  }
  // A copy of a literal beyond the double range is the model's inf.
  NoteUnwritable(document_);
  Put(copied);
  if (longInteger) Part();
}

void Script::Bulk(std::uint8_t op, const std::string& path) {
  switch (op % 5) {
    case 0:
    case 1: {
      std::int32_t options = input_.Byte() & 3;
      std::string_view json = input_.Text(1024);
      bool addMissing = op & 16, wide = op % 5;
      bool merged =
          wide ? document_.MergeJsonW(WideBytes(path), WideBytes(json), options, addMissing)
               : document_.MergeJsonA(path, json, options, addMissing);
      NoteUnwritable(document_);
      if (!merged && LoneNumberInBlanks(json, wide, options)) Part();
      // Members put by a merge are copies of the parsed ones.
      if (MergedHoldsLongInteger(json, wide, options)) Part();
      Put(merged);
      break;
    }
    case 2:
      Put(document_.SortMembersA(path, op & 16, op & 32));
      break;
    case 3:
      document_.SortW(WideBytes(path), ByText);
      break;
    default: {
      // The document parsed into again, or reset; its root may be a number that is cleared.
      std::int32_t options = input_.Byte() & 3, code = 0, position = 0;
      std::string_view json = input_.Text(1024);
      Put(op & 16 ? document_.ParseA(json, options, &code, &position)
                  : document_.ResetA(json, options, &code, &position));
      Put(static_cast<std::int64_t>(code));
      Put(static_cast<std::int64_t>(position));
      NoteCleared(std::string());
      break;
    }
  }
}

void Script::Step() {
  std::uint8_t op = input_.Byte();
  std::string path = Path();
  switch (op >> 6) {
    case 0:
      Read(op, path);
      break;
    case 1:
      (this->*(op & 32 ? &Script::Set : &Script::Build))(op, path);
      break;
    case 2:
      Copy(op, path);
      break;
    default:
      Bulk(op, path);
      break;
  }
}

model_check::Log Script::Run() {
  std::uint8_t form = input_.Byte();
  std::string_view text = input_.Text(65536);
  std::int32_t code = 0, position = 0;
  Put(form & 4 ? document_.ParseW(kestrave::fuzz::WideUnits(text), form & 3, &code, &position)
               : document_.ParseA(text, form & 3, &code, &position));
  Put(static_cast<std::int64_t>(code));
  Put(static_cast<std::int64_t>(position));
  NoteCleared(std::string());
  for (int step = 0; step < 48 && !input_.Empty(); ++step) Step();
  PutWritten(document_, u"", false, true);
  PutWritten(document_, u"", true, true);
  Put(Narrowed(document_.ToJsonA("")));
  Put(kestrave::fuzz::DumpTree(document_));
#if defined(KESTRAVE_ROUND_TRIP)
  kestrave::fuzz::CheckRoundTrip(document_, true);
#endif
  return std::move(log_);
}

}  // namespace

model_check::Log model_check::KESTRAVE_MODEL_RUN(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  return Script(input).Run();
}
