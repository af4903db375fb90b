#include "transfer/transfer_steps.h"

#include "json/json.h"
#include "settings/directory_setting.h"
#include "settings/settings.h"
#include "transfer/not_stored.h"

namespace kestrave {

std::string ReadDirectorySetting(std::string_view settingsPath) {
  return DirectoryOfSetting(ReadSetting(settingsPath, kDirectoryKey));
}

std::string DownloadUrlOf(const std::string& downloadInformation) {
  json::JsonObject document;
  document.ParseA(downloadInformation);
  return document.GetTextA("downloadurl");
}

SavePathChoice DownloadUnderSaveName(const HostApi& api, const std::string& url,
                                     const std::string& directory, std::string_view name) {
  // An empty address would only have the host fail the download, with no trace.
  SavePathChoice choice = url.empty() ? SavePathChoice(NotStoredReason::kNoDownloadAddress)
                                      : ReserveSavePath(directory, name);
  if (const auto* reason = std::get_if<NotStoredReason>(&choice)) {
    api.Log(NotStoredLogLine(name, *reason));
  } else {
    api.SetFileDownload(url, std::get<std::string>(choice));
  }
  return choice;
}

bool LinkReplyWanted(std::string_view settingsPath) {
  return ReadSetting(settingsPath, kLinkReplyKey) == "是";
}

}  // namespace kestrave
