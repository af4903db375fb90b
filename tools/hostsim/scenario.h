// A scenario file: strict JSON (UTF-8), checked by strict_json.h and then read with the
// project's JSON library, which keeps every number's text as written. Its texts may hold
// placeholders ${NAME}: names defined by the run (DATA_DIR, SCENARIO_DIR), given with
// --var NAME=VALUE, or taken from the environment.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "tools/hostsim/per_thread.h"

namespace kestrave::hostsim {

// A scenario that cannot be read or run as written.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Scenario {
 public:
  // Reads the file; throws ScenarioError when it cannot be read or is no JSON object.
  explicit Scenario(const std::wstring& path);

  const json::JsonObject& root() const { return doc_; }
  // The scenario file's folder, ending in a backslash (GBK).
  const std::string& directory() const { return directory_; }

  void Define(const std::string& name, const std::string& value) { vars_[name] = value; }
  // Defines `name` for the calling thread only, before the names of Define.
  void DefineForThread(const std::string& name, const std::string& value) const {
    threadVars_.Mine()[name] = value;
  }
  // `text` with every ${NAME} replaced; throws for a name nobody defines.
  std::string Expand(std::string_view text) const;
  // The expanded text of the member at `path` of `node` (empty when it is missing).
  std::string Text(const json::JsonNode& node, std::string_view path) const;

 private:
  json::JsonObject doc_;
  std::string directory_;
  std::map<std::string, std::string> vars_;
  mutable PerThread<std::map<std::string, std::string>> threadVars_;
};

// The members of the object at `path` of `node`, with their names, in file order.
std::vector<std::pair<std::string, json::JsonNode>> Members(const json::JsonNode& node,
                                                            std::string_view path = {});
// The elements of the array at `path` (a single non-array value counts as one element).
std::vector<json::JsonNode> Elements(const json::JsonNode& node, std::string_view path);
// Throws ScenarioError naming `where` when `node` has a member that is not `allowed`.
void CheckMembers(const json::JsonNode& node, std::span<const std::string_view> allowed,
                  std::string_view where);
inline void CheckMembers(const json::JsonNode& node,
                         std::initializer_list<std::string_view> allowed, std::string_view where) {
  CheckMembers(node, std::span<const std::string_view>(allowed.begin(), allowed.size()), where);
}
// The whole number of the member `member` of `node` (`otherwise` when it is missing); throws
// ScenarioError naming `where` when it is no whole number from `least` to `most`.
std::int64_t Integer(const json::JsonNode& node, std::string_view member, std::string_view where,
                     std::int64_t least, std::int64_t most, std::int64_t otherwise = 0);
// The truth value of the member `member` (false when it is missing); throws naming `where`
// when it is no true or false.
bool Truth(const json::JsonNode& node, std::string_view member, std::string_view where);

// Throws ScenarioError when `name` is no operation of the catalogue.
void CheckOperation(const std::string& name, std::string_view where);

}  // namespace kestrave::hostsim
