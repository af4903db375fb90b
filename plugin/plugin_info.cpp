/*
 * Gathers the registration values and joins them into one JSON text. The text setters and
 * permission requests escape their input as it arrives, so BuildJson only puts finished pieces
 * together. The name takes another path: it is stripped, kept in the module state and read back
 * from there. Text is walked by whole GBK characters, because the second byte of a character can
 * have the code of a backslash or a bar.
 */
#include "plugin/plugin_info.h"

#include "hostapi/text.h"
#include "plugin/fault_report.h"
#include "plugin/module.h"

namespace kestrave {
namespace {

// Member names in output order: three text members, then eleven number members.
constexpr std::string_view kKeys[] = {
    "author",        "appv",         "describe",      "getticketaddres", "getvefcodeaddres",
    "useproaddres",  "banproaddres", "unitproaddres", "setproaddres",    "friendmsaddres",
    "groupmsaddres", "ChannelFunc",  "eventmsaddres", "PmDealFunc",
};

constexpr std::string_view kIdeographicSpace = "\xA1\xA1";

// Length of the space character at `pos` (ASCII or ideographic), or 0.
std::size_t SpaceAt(std::string_view text, std::size_t pos) {
  // Reads text[pos] unchecked, so `pos` must lie inside the text. The two-byte comparison may
  // start at the last byte: compare then takes the one byte left and finds it unequal.
  if (text[pos] == ' ') return 1;
  return text.compare(pos, 2, kIdeographicSpace) == 0 ? 2 : 0;
}

// `text` without leading and trailing spaces, found by stepping whole characters.
std::string_view TrimSpaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && SpaceAt(text, begin)) begin += SpaceAt(text, begin);
  std::size_t end = begin;
  // Goes forward because a byte seen from the end could be half of a character. `end` moves only
  // past characters that are not spaces: for "a b " it becomes 1, then 3, and stays 3, which keeps
  // the inner space and drops the last one.
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t space = SpaceAt(text, pos);
    const std::size_t step = space ? space : GbkCharLength(text, pos);
    pos += step;
    if (!space) end = pos;
  }
  return text.substr(begin, end - begin);
}

void AppendMember(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace

std::span<const char* const> PermissionNames() { return kPermissionList; }

void PluginInfo::StripFileNameChars(std::string& text) {
  static constexpr std::string_view kStripped = "/\\:*?\"<>|'\r\n";
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t step = GbkCharLength(text, pos);
    // A two-byte character is kept whole without looking at its bytes, since its second byte may
    // equal a stripped character such as the backslash, 0x5C.
    if (step == 2 || kStripped.find(text[pos]) == std::string_view::npos) {
      out.append(text, pos, step);
    }
    pos += step;
  }
  text.swap(out);
}

std::string PluginInfo::EscapeJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t step = GbkCharLength(text, pos);
    const char c = text[pos];
    if (step == 2) {
      out.append(text.substr(pos, 2));
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
    pos += step;
  }
  return out;
}

void PluginInfo::SetName(std::string& name) {
  StripFileNameChars(name);
  SetAppName(name);
  InstallFaultHandler(&ReportRuntimeFault);
}

void PluginInfo::RequestPermission(std::int32_t index, std::string_view description) {
  if (index < 1 || index > kPermissionCount) return;
  const std::string escaped = EscapeJsonText(description);
  const std::string_view d = TrimSpaces(escaped);
  if (d.empty()) return;
  // Indexes count from 1, so 372 reads the last element, 371. Earlier requests are not looked up:
  // asking again for an index appends its member again.
  AppendMember(permissionBuffer_, kPermissionList[index - 1]);
  permissionBuffer_ += "{\"desc\":\"";
  permissionBuffer_ += d;
  permissionBuffer_ += "\"},";
}

void PluginInfo::RequestPermissions(std::span<const std::int32_t> indexes,
                                    std::string_view description) {
  for (const std::int32_t index : indexes) RequestPermission(index, description);
}

void PluginInfo::RequestAllPermissions(std::string_view description) {
  for (std::int32_t index = 1; index <= kPermissionCount; ++index) {
    RequestPermission(index, description);
  }
}

std::string PluginInfo::BuildJson() const {
  std::string out = "{\"sdkv\":\"5.1.7\",\"appname\":\"";
  // Goes in without escaping, which relies on SetName having removed quotes, backslashes and line
  // breaks.
  out += AppName();
  out += '"';
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    out += ',';
    AppendMember(out, kKeys[i]);
    // The position in kKeys picks the value: 0 to 2 are texts, 3 reads numberValues_[0] and 13
    // reads numberValues_[10]. A change to the key order must be matched in the setters' indexes.
    if (i < textValues_.size()) {
      out += '"';
      out += textValues_[i];
      out += '"';
    } else {
      out += std::to_string(numberValues_[i - textValues_.size()]);
    }
  }
  out += ",\"data\":{\"needapilist\":{";
  std::string_view permissions = permissionBuffer_;
  // Each member was stored with a comma after it, so the last one is dropped here; with no
  // requests the object stays empty.
  if (!permissions.empty() && permissions.back() == ',') permissions.remove_suffix(1);
  out += permissions;
  out += "}}}";
  return out;
}

}  // namespace kestrave
