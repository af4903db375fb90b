#include "transfer/group_transfer.h"

#include "settings/settings.h"
#include "transfer/account_number.h"
#include "transfer/file_message.h"
#include "transfer/transfer_steps.h"

namespace kestrave {

void TransferGroupFile(const HostApi& api, std::string_view settingsPath, int64_t robotAccount,
                       int64_t groupNumber, const char* messageText) {
  const std::string groupSetting = ReadSetting(settingsPath, kNotifyGroupKey);
  const std::string robotSetting = ReadSetting(settingsPath, kGroupRobotKey);
  const std::string directory = ReadDirectorySetting(settingsPath);
  if (ToAccountNumber(groupSetting) != groupNumber) return;
  if (ToAccountNumber(robotSetting) != robotAccount || !IsFileMessage(messageText)) return;
  const FileReference file = CutGroupFileMessage(messageText);
  const std::string url = DownloadUrlOf(
      api.GetGroupFileDownloadUrl(robotAccount, groupNumber, file.identifier, file.name));
  DownloadUnderSaveName(api, url, directory, file.name);
  if (LinkReplyWanted(settingsPath)) api.SendGroupMessage(robotAccount, groupNumber, url);
}

}  // namespace kestrave
