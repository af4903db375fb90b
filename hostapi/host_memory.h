// Memory shared with the host: texts handed to the host and blocks the host stores into
// plug-in variables both live in the process's default heap.
#pragma once

#include <string_view>

namespace kestrave {

// A NUL-terminated copy of `text` in the process heap; throws std::bad_alloc when full.
char* NewHostText(std::string_view text);

// Releases a block of the process heap; null is ignored.
void FreeHostMemory(void* block) noexcept;

// Owns one text in the process heap (or null).
class HostText {
 public:
  HostText() = default;
  explicit HostText(char* owned) : text_(owned) {}
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;
  HostText(HostText&& other) noexcept : text_(other.Release()) {}
  HostText& operator=(HostText&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~HostText() { FreeHostMemory(text_); }

  const char* get() const { return text_; }
  std::string_view view() const { return text_ ? std::string_view(text_) : std::string_view(); }
  char* Release() {
    char* t = text_;
    text_ = nullptr;
    return t;
  }
  void Reset(char* owned = nullptr) {
    FreeHostMemory(text_);
    text_ = owned;
  }

 private:
  char* text_ = nullptr;
};

}  // namespace kestrave
