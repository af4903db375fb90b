#include "tools/hostsim/scenario.h"

#include <windows.h>

#include <algorithm>
#include <charconv>

#include "hostapi/operation_table.h"
#include "tools/hostsim/strict_json.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw ScenarioError(Cat("cannot open the scenario ", WideToGbk(path)));
  std::string bytes;
  char buffer[16 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string FolderOf(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  wchar_t* name = nullptr;
  // `name` is set to the file name inside `full`; cutting the text there keeps the folder and its
  // backslash, so `D:\tests\a.json` gives `D:\tests\`.
  if (!GetFullPathNameW(path.c_str(), MAX_PATH, full, &name) || !name) return ".\\";
  *name = L'\0';
  return WideToGbk(full);
}

std::string Environment(const std::string& name) {
  const std::wstring wide = GbkToWide(name);
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), value, std::size(value));
  // A value that fits gives its length without the terminator, one that does not gives the size
  // needed, so 4096 or more means too long. A variable that is set but empty also gives 0 and
  // counts as undefined.
  if (n == 0 || n >= std::size(value))
    throw ScenarioError(Cat("nothing defines the placeholder ${", name, "}"));
  return WideToGbk(std::wstring_view(value, n));
}

}  // namespace

Scenario::Scenario(const std::wstring& path) : directory_(FolderOf(path)) {
  std::string text = ReadFileBytes(path);
  // Drops a UTF-8 byte order mark, which is not part of the JSON text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // Runs on the bytes before the conversion to GBK, so the reported position refers to the UTF-8
  // text.
  if (const auto mistake = FindJsonMistake(text)) {
    throw ScenarioError(Cat("line ", std::to_string(mistake->line), ", column ",
                            std::to_string(mistake->column), ": ", mistake->what));
  }
  if (!doc_.ParseA(Utf8ToGbk(text), json::kDecodeUnicode) || doc_.GetTypeA("") != json::kObject)
    throw ScenarioError("the scenario must be a JSON object");
  // Run defines its --var values after this, so they can replace it.
  Define("SCENARIO_DIR", directory_);
}

std::string Scenario::Expand(std::string_view text) const {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("${", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    out += text.substr(pos, open - pos);
    const std::string name(text.substr(open + 2, close - open - 2));
    const auto& own = threadVars_.Mine();
    if (auto mine = own.find(name); mine != own.end()) {
      out += mine->second;
    } else if (auto it = vars_.find(name); it != vars_.end()) {
      out += it->second;
    } else {
      out += Environment(name);
    }
    pos = close + 1;
  }
  out += text.substr(pos);
  return out;
}

std::string Scenario::Text(const json::JsonNode& node, std::string_view path) const {
  return Expand(node.GetTextA(path));
}

std::vector<std::pair<std::string, json::JsonNode>> Members(const json::JsonNode& node,
                                                            std::string_view path) {
  std::vector<std::pair<std::string, json::JsonNode>> out;
  // A missing member or one of another type gives an empty list, not an error.
  if (node.GetTypeA(path) != json::kObject) return out;
  std::vector<json::JsonNode> children;
  node.GetChildrenA(path, children);
  for (json::JsonNode& child : children) out.emplace_back(child.GetKeyA(""), std::move(child));
  return out;
}

std::vector<json::JsonNode> Elements(const json::JsonNode& node, std::string_view path) {
  std::vector<json::JsonNode> out;
  const std::int32_t kind = node.GetTypeA(path);
  if (kind == json::kArray) {
    node.GetChildrenA(path, out);
  } else if (kind != json::kAbsent) {
    // A single value becomes a list of one, so "x" and ["x"] read alike; an empty path stands for
    // `node` itself.
    out.push_back(path.empty() ? json::JsonNode(node) : node.GetMemberA("", path));
  }
  return out;
}

void CheckMembers(const json::JsonNode& node, std::span<const std::string_view> allowed,
                  std::string_view where) {
  // Looks at direct members only. Without this check a misspelt optional member would pass for a
  // missing one.
  for (const auto& [name, value] : Members(node)) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
      throw ScenarioError(Cat(where, ": unknown member \"", name, "\""));
  }
}

std::int64_t Integer(const json::JsonNode& node, std::string_view member, std::string_view where,
                     std::int64_t least, std::int64_t most, std::int64_t otherwise) {
  const std::int32_t kind = node.GetTypeA(member);
  // `otherwise` is returned without the range check, so it may lie outside `least` and `most`.
  if (kind == json::kAbsent) return otherwise;
  const std::string text = node.GetTextA(member);
  std::int64_t value = 0;
  // Reading the text as written keeps every digit of a long number, which a double could not. The
  // whole text must be used up: in "1e3" the scan stops after the 1, and a value beyond 64 bits
  // sets `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (kind != json::kInteger || error != std::errc() || end != text.data() + text.size() ||
      value < least || value > most) {
    const bool number = kind == json::kInteger || kind == json::kDouble;
    // With 0 as `least` and 10 as `most`, the value 12 gives "must be a whole number of 0 or more,
    // not 12 (at most 10)".
    throw ScenarioError(Cat(where, member.empty() ? "" : Cat(": \"", member, "\""), " must be ",
                            least == 0 ? "a whole number of 0 or more" : "a whole number",
                            number ? Cat(", not ", text) : std::string(),
                            kind == json::kInteger && most < INT64_MAX
                                ? Cat(" (at most ", std::to_string(most), ")")
                                : std::string()));
  }
  return value;
}

bool Truth(const json::JsonNode& node, std::string_view member, std::string_view where) {
  const std::int32_t kind = node.GetTypeA(member);
  if (kind != json::kAbsent && kind != json::kBoolean)
    throw ScenarioError(Cat(where, ": \"", member, "\" must be true or false"));
  return node.GetBoolA(member);
}

void CheckOperation(const std::string& name, std::string_view where) {
  if (!FindHostOperation(name))
    throw ScenarioError(Cat(where, ": \"", name, "\" is no host operation"));
}

}  // namespace kestrave::hostsim
