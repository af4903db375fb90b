#include "transfer/start_report.h"

#include <mutex>
#include <set>
#include <string>

#include "settings/directory_setting.h"
#include "settings/settings.h"
#include "transfer/save_path.h"
#include "transfer/start_checks.h"
#include "transfer/transfer_steps.h"

namespace kestrave {
namespace {

std::mutex loggedLock;
// The lines about settings logged since the last start.
std::set<std::string> logged;

// The encoding of a settings file not saved in GBK, at the end of the start line.
std::string EncodingShown(const IniText& text) {
  if (text.Encoding() == TextEncoding::kGbk) return {};
  return "；设置文件编码：" + std::string(EncodingName(text.Encoding()));
}

std::string LineNumbers(const std::vector<std::size_t>& lines) {
  std::string text;
  for (const std::size_t n : lines) text += (text.empty() ? "" : "、") + std::to_string(n);
  return text;
}

// The line that names a settings file with lines in UTF-8 and lines in GBK, and which are which.
void LogMixedEncoding(const HostApi& api, const SettingsSection& settings) {
  const IniText& text = settings.Text();
  if (!text.IsMixed()) return;
  std::string lines;
  if (!text.Utf8Lines().empty()) lines += "第" + LineNumbers(text.Utf8Lines()) + "行按UTF-8读取，";
  lines += "第" + LineNumbers(text.GbkLines()) + "行按GBK读取";
  api.Log("设置文件“" + settings.Path() + "”混用了两种编码：" + lines +
          "；请在记事本里用同一种编码另存");
}

// A line for each key written twice or more: only its first value counts.
void LogRepeatedKeys(const HostApi& api, const SettingsSection& settings) {
  for (const std::string& key : settings.Text().RepeatedKeys(kSettingsSection)) {
    api.Log("设置“" + key + "”在设置文件里写了不止一次，用的是第一次写的值“" + settings.Get(key) +
            "”");
  }
}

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
  const std::string setting = settings.Get(kDirectoryKey);
  const DirectoryChoice choice = ChooseDirectoryOfSetting(setting, settings.Path());
  const std::string directory = FullDirectory(choice.folder);
  api.Log("文件保存目录：" + directory + DirectorySourceNote(choice, setting) + "；" +
          CheckFolderForStart(directory, parsed.options.leastFreeBytes) + "；" +
          DescribeServedChats(settings) + "；" + DescribeOptions(parsed.options) +
          EncodingShown(settings.Text()));
  LogMixedEncoding(api, settings);
  LogRepeatedKeys(api, settings);
  {
    const std::lock_guard lock(loggedLock);
    logged.clear();
  }
  LogOnce(api, ServedChatNotes(settings));
  LogUnreadableOnce(api, parsed.unreadable);
}

}  // namespace kestrave
