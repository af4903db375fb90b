// Names and places of the voice conversions: the run directory, the time limit per tool, and the
// base of each conversion's temporary files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrave::media {

// A minute per tool: voice clips take seconds; a tool still running then is taken as hung.
inline constexpr std::uint32_t kDefaultToolTimeLimitMs = 60000;

// The conversions' surroundings. The defaults serve the product; tests set them before they
// call a conversion: another run directory (empty: the executable's), a short limit, and a
// number source in place of the random one.
void SetVoiceRunDirectory(std::wstring directory);
void SetVoiceToolTimeLimit(std::uint32_t limitMs);
void SetWorkNumberSource(std::function<std::uint32_t()> source);
std::wstring VoiceRunDirectory();
std::uint32_t VoiceToolTimeLimit();

// A GBK text as UTF-16 for the system's wide functions.
std::wstring WideFromGbk(std::string_view text);

// The part of a source path after its last '\' or '/', or the whole path.
std::string_view SourceName(std::string_view sourcePath);

// The base of one conversion's temporary files: the work directory, '\', a number from 1000 to
// 999999 and the source name without its last extension. While it is held no other conversion
// of the process gets the same base (compared without case, as the file system does), and it
// is never one whose temporary files already exist.
class WorkBase {
 public:
  WorkBase(const std::wstring& workDirectory, std::string_view sourceName);
  ~WorkBase();
  WorkBase(const WorkBase&) = delete;
  WorkBase& operator=(const WorkBase&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring With(const wchar_t* extension) const { return path_ + extension; }

 private:
  std::wstring path_;
  std::wstring key_;
};

}  // namespace kestrave::media
