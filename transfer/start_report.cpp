#include "transfer/start_report.h"

#include <mutex>
#include <set>
#include <string>

#include "settings/settings.h"
#include "transfer/save_path.h"
#include "transfer/start_checks.h"
#include "transfer/transfer_steps.h"

namespace kestrave {
namespace {

std::mutex loggedLock;
// The lines about settings logged since the last start.
std::set<std::string> logged;

}  // namespace

void LogOnce(const HostApi& api, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    {
      const std::lock_guard lock(loggedLock);
      if (!logged.insert(line).second) continue;
    }
    api.Log(line);
  }
}

void LogUnreadableOnce(const HostApi& api, const std::vector<UnreadableSetting>& unreadable) {
  std::vector<std::string> lines;
  for (const UnreadableSetting& s : unreadable) lines.push_back(DescribeUnreadable(s));
  LogOnce(api, lines);
}

void ReportStart(const HostApi& api, std::string_view settingsPath) {
  const SettingsSection settings(settingsPath);
  const ParsedOptions parsed = ReadTransferOptions(settings);
  const std::string directory = FullDirectory(ReadDirectorySetting(settings));
  api.Log("文件保存目录：" + directory + "；" +
          CheckFolderForStart(directory, parsed.options.leastFreeBytes) + "；" +
          DescribeServedChats(settings) + "；" + DescribeOptions(parsed.options));
  {
    const std::lock_guard lock(loggedLock);
    logged.clear();
  }
  LogOnce(api, ServedChatNotes(settings));
  LogUnreadableOnce(api, parsed.unreadable);
}

}  // namespace kestrave
