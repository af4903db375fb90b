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

// A GBK argument in UTF-16 for the time of a call; short ASCII texts (paths, keys) are widened
// into a buffer of its own without touching the heap.
class WideArg {
 public:
  explicit WideArg(std::string_view text) {
    if (text.size() <= kLocal) {
      std::size_t ascii = platform::WidenAscii(text.data(), text.size(), local_);
      if (ascii == text.size() || text[ascii] == 0) {
        view_ = std::u16string_view(local_, ascii);
        return;
      }
    }
    spill_ = platform::GbkToUtf16(text);
    view_ = spill_;
  }
  WideArg(const WideArg&) = delete;
  WideArg& operator=(const WideArg&) = delete;
  operator std::u16string_view() const { return view_; }

 private:
  static constexpr std::size_t kLocal = 64;
  char16_t local_[kLocal];
  std::u16string spill_;
  std::u16string_view view_;
};

inline WideArg Wide(std::string_view text) { return WideArg(text); }
inline std::string Narrow(std::u16string_view text) { return platform::Utf16ToGbk(text); }
// A W text ends at its first NUL unit.
inline std::u16string_view CutAtNul(std::u16string_view text) {
  std::size_t end = text.find(u'\0');
  return end == std::u16string_view::npos ? text : text.substr(0, end);
}
inline KeyRef KeyOf(std::u16string_view key) { return MakeKey(CutAtNul(key)); }

}  // namespace detail
}  // namespace kestrave::json
