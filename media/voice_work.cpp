/*
 * Holds the process-wide settings of the conversions and hands out names for their temporary
 * files. Everything sits in one VoiceState, whose mutex each function here takes before touching
 * it. A WorkBase reserves its base in `basesInUse` when built and releases it when destroyed, so a
 * conversion has to delete its temporary files while the object still lives.
 */
#include "media/voice_work.h"

#include <windows.h>

#include <mutex>
#include <random>
#include <set>

#include "hostapi/run_directory.h"
#include "hostapi/text.h"
#include "json/platform.h"

namespace kestrave::media {
namespace {

// Has to list each extension a conversion writes; otherwise a new base could collide with a
// leftover file of that kind.
constexpr const wchar_t* kTemporaryExtensions[] = {L".pcm", L".mp3", L".wav", L".amr", L".silk"};

struct VoiceState {
  std::mutex mutex;
  std::wstring runDirectory;
  std::uint32_t toolTimeLimitMs = kDefaultToolTimeLimitMs;
  std::function<std::uint32_t()> workNumber;
  std::mt19937 random{std::random_device{}()};
  std::set<std::wstring> basesInUse;
};

VoiceState& State() {
  static VoiceState state;
  return state;
}

// Called under the state's lock.
std::uint32_t NextWorkNumber(VoiceState& s) {
  // Runs with the mutex held, so the source must not call the setters or getters here. It must
  // also vary, since a constant number would keep the WorkBase constructor looping once that base
  // is taken.
  if (s.workNumber) return s.workNumber();
  return std::uniform_int_distribution<std::uint32_t>(1000, 999999)(s.random);
}

std::wstring CaseKey(std::wstring path) {
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

bool AnyTemporaryFileExists(const std::wstring& base) {
  for (const wchar_t* extension : kTemporaryExtensions)
    if (GetFileAttributesW((base + extension).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return false;
}

}  // namespace

void SetVoiceRunDirectory(std::wstring directory) {
  std::lock_guard lock(State().mutex);
  State().runDirectory = std::move(directory);
}

void SetVoiceToolTimeLimit(std::uint32_t limitMs) {
  std::lock_guard lock(State().mutex);
  State().toolTimeLimitMs = limitMs;
}

void SetWorkNumberSource(std::function<std::uint32_t()> source) {
  std::lock_guard lock(State().mutex);
  State().workNumber = std::move(source);
}

std::wstring VoiceRunDirectory() {
  {
    // The inner block releases the mutex before RunDirectory is called.
    std::lock_guard lock(State().mutex);
    if (!State().runDirectory.empty()) return State().runDirectory;
  }
  return RunDirectory();
}

std::uint32_t VoiceToolTimeLimit() {
  std::lock_guard lock(State().mutex);
  return State().toolTimeLimitMs;
}

std::wstring WideFromGbk(std::string_view text) {
  const std::u16string wide = json::platform::GbkToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string_view SourceName(std::string_view sourcePath) {
  // The second byte of a GBK character can equal '\', so a plain byte search could cut a character
  // in half.
  const std::size_t slash = FindLastCharOf(sourcePath, "\\/");
  return slash == std::string_view::npos ? sourcePath : sourcePath.substr(slash + 1);
}

WorkBase::WorkBase(const std::wstring& workDirectory, std::string_view sourceName) {
  // "hi.there.amr" with number 4821 gives a base ending in "\4821hi.there"; a name without a dot
  // is kept whole.
  const std::size_t dot = FindLastCharOf(sourceName, ".");
  const std::wstring stem = WideFromGbk(sourceName.substr(0, dot));
  VoiceState& s = State();
  std::lock_guard lock(s.mutex);
  for (;;) {
    path_ = workDirectory + L'\\' + std::to_wstring(NextWorkNumber(s)) + stem;
    key_ = CaseKey(path_);
    // Checking and inserting under one lock keeps two threads from accepting the same base.
    if (!s.basesInUse.contains(key_) && !AnyTemporaryFileExists(path_)) break;
  }
  s.basesInUse.insert(key_);
}

WorkBase::~WorkBase() {
  std::lock_guard lock(State().mutex);
  State().basesInUse.erase(key_);
}

}  // namespace kestrave::media
