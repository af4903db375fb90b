// Shared pieces of the handle operations: the lock guard and the text conversions.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"
#include "json/platform.h"
#include "json/spans.h"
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

// A GBK argument in UTF-16 for the time of a call; short texts (paths, keys, answers) are widened
// into a buffer of its own without touching the heap, long ones (a text to parse) into a span (kept
// for the next call, as a parse's blocks are), the others into a string.
class WideArg {
 public:
  explicit WideArg(std::string_view text) {
    char16_t* out = local_;
    if (text.size() > Arena::kLargeAbove / sizeof(char16_t) &&
        text.size() < SIZE_MAX / 4 - kSpanHead) {
      span_ = TakeSpan(kSpanHead + text.size() * sizeof(char16_t),
                       kSpanHead + text.size() * sizeof(char16_t));
    }
    if (span_) {
      out = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(span_) + kSpanHead);
    } else if (text.size() > kLocal) {
      spill_.resize(text.size());  // never more units than bytes
      out = spill_.data();
    }
    view_ = std::u16string_view(out, platform::WidenGbk(text, out));
  }
  ~WideArg() {
    if (!span_) return;
    TrimSpan(span_, kSpanHead + view_.size() * sizeof(char16_t));
    GiveSpan(span_);
  }
  WideArg(const WideArg&) = delete;
  WideArg& operator=(const WideArg&) = delete;
  operator std::u16string_view() const { return view_; }

 private:
  static constexpr std::size_t kLocal = 512;
  char16_t local_[kLocal];
  Span* span_ = nullptr;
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
