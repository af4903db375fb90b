// Shared pieces of the handle operations: the lock guard and the text conversions.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"
#include "json/platform.h"
#include "json/tree.h"

namespace kestrave::json {

class JsonNode::Guard {
 public:
  explicit Guard(const JsonNode& handle) : handle_(handle) {
    if (!handle.lockReady_) handle.InitLock();
    handle.lock_.Enter();
  }
  ~Guard() { handle_.lock_.Leave(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  const JsonNode& handle_;
};

namespace detail {

inline std::u16string Wide(std::string_view text) { return platform::GbkToUtf16(text); }
inline std::string Narrow(std::u16string_view text) { return platform::Utf16ToGbk(text); }
// A W text ends at its first NUL unit.
inline std::u16string_view CutAtNul(std::u16string_view text) {
  std::size_t end = text.find(u'\0');
  return end == std::u16string_view::npos ? text : text.substr(0, end);
}
inline KeyRef KeyOf(std::u16string_view key) { return MakeKey(CutAtNul(key)); }

}  // namespace detail
}  // namespace kestrave::json
