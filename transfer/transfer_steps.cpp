#include "transfer/transfer_steps.h"

#include "json/json.h"
#include "settings/settings.h"
#include "transfer/save_path.h"

namespace kestrave {

std::string ReadDirectorySetting(std::string_view settingsPath) {
  std::string directory = ReadSetting(settingsPath, kDirectoryKey);
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

std::string DownloadUrlOf(const std::string& downloadInformation) {
  json::JsonObject document;
  document.ParseA(downloadInformation);
  return document.GetTextA("downloadurl");
}

void DownloadUnderSaveName(const HostApi& api, const std::string& url, const std::string& directory,
                           std::string_view name) {
  const std::optional<std::string> savePath = ReserveSavePath(directory, name);
  if (!savePath) return;
  api.SetFileDownload(url, *savePath);
}

bool LinkReplyWanted(std::string_view settingsPath) {
  return ReadSetting(settingsPath, kLinkReplyKey) == "是";
}

}  // namespace kestrave
