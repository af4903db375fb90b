#include "transfer/transfer_steps.h"

#include "json/json.h"
#include "settings/directory_setting.h"
#include "settings/settings.h"
#include "transfer/file_store.h"
#include "transfer/not_stored.h"

namespace kestrave {

std::string ReadDirectorySetting(const SettingsSection& settings) {
  return DirectoryOfSetting(settings.Get(kDirectoryKey), settings.Path());
}

ParsedOptions ReadTransferOptions(const SettingsSection& settings) {
  OptionTexts texts;
  std::string* const fields[] = {&texts.folders,           &texts.record,         &texts.largest,
                                 &texts.ignoredExtensions, &texts.replyOnFailure, &texts.leastFree};
  for (std::size_t i = 0; i < std::size(kOptionKeys); ++i)
    *fields[i] = settings.Get(kOptionKeys[i]);
  return ParseTransferOptions(texts);
}

std::string DownloadUrlOf(const std::string& downloadInformation) {
  json::JsonObject document;
  document.ParseA(downloadInformation);
  return document.GetTextA("downloadurl");
}

namespace {

SavePathChoice ChooseSavePath(const std::string& url, const std::string& folder,
                              std::string_view name, bool makeFolder) {
  // An empty address would only have the host fail the download, with no trace.
  if (url.empty()) return NotStoredReason::kNoDownloadAddress;
  // Folders are made only once there is an address, and the path is reserved last, because the
  // book has no way to give a name back after a later step fails.
  if (makeFolder && !MakeFolders(folder)) return NotStoredReason::kFolderNotMade;
  return ReserveSavePath(folder, name);
}

}  // namespace

SavePathChoice DownloadUnderSaveName(const HostApi& api, const std::string& url,
                                     const std::string& folder, std::string_view name,
                                     bool makeFolder) {
  SavePathChoice choice = ChooseSavePath(url, folder, name, makeFolder);
  if (const auto* reason = std::get_if<NotStoredReason>(&choice)) {
    const bool folderNamed = *reason == NotStoredReason::kFolderNotMade;
    api.Log(NotStoredLogLine(name, *reason) + (folderNamed ? "“" + folder + "”" : ""));
  } else {
    api.SetFileDownload(url, std::get<std::string>(choice));
  }
  return choice;
}

bool LinkReplyWanted(const SettingsSection& settings) {
  // Any other text counts as no and, unlike the switches among the transfer options, is not listed
  // as unreadable.
  return settings.Get(kLinkReplyKey) == "是";
}

}  // namespace kestrave
