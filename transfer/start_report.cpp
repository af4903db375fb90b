/*
 * Writes the active settings to the host's log and keeps a set, shared by all threads, of the
 * unreadable values already named, so that repeated calls with the same value stay silent.
 */
#include "transfer/start_report.h"

#include <mutex>
#include <set>
#include <string>

#include "settings/settings.h"
#include "transfer/save_path.h"
#include "transfer/transfer_steps.h"

namespace kestrave {
namespace {

std::mutex loggedLock;
// Key and value of each unreadable setting logged since the last start.
std::set<std::string> logged;

}  // namespace

void LogUnreadableOnce(const HostApi& api, const std::vector<UnreadableSetting>& unreadable) {
  for (const UnreadableSetting& s : unreadable) {
    std::string entry = std::string(s.key) + '=' + s.value;
    {
      const std::lock_guard lock(loggedLock);
      // The insertion tests and marks in one step, so of two threads with the same entry one logs
      // it; the lock ends before the call into the host.
      if (!logged.insert(std::move(entry)).second) continue;
    }
    api.Log(DescribeUnreadable(s));
  }
}

void ReportStart(const HostApi& api, std::string_view settingsPath) {
  const SettingsSection settings(settingsPath);
  const ParsedOptions parsed = ReadTransferOptions(settings);
  api.Log("文件保存目录：" + FullDirectory(ReadDirectorySetting(settings)) + "；" +
          DescribeOptions(parsed.options));
  {
    // Emptied before the call below, so that a start names its unreadable settings again.
    const std::lock_guard lock(loggedLock);
    logged.clear();
  }
  LogUnreadableOnce(api, parsed.unreadable);
}

}  // namespace kestrave
