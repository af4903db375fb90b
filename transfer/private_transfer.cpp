#include "transfer/private_transfer.h"

#include "settings/settings.h"
#include "transfer/account_number.h"
#include "transfer/file_message.h"
#include "transfer/transfer_steps.h"

namespace kestrave {

void TransferPrivateFile(const HostApi& api, std::string_view settingsPath, int64_t fromAccount,
                         int64_t robotAccount, const char* messageText) {
  const std::string robotSetting = ReadSetting(settingsPath, kPrivateRobotKey);
  const std::string directory = ReadDirectorySetting(settingsPath);
  if (ToAccountNumber(robotSetting) != robotAccount || !IsFileMessage(messageText)) return;
  const FileReference file = CutPrivateFileMessage(messageText);
  const std::string url =
      DownloadUrlOf(api.GetFriendFileDownloadUrl(robotAccount, file.identifier, file.name));
  DownloadUnderSaveName(api, url, directory, file.name);
  if (LinkReplyWanted(settingsPath)) api.SendFriendMessage(robotAccount, fromAccount, url);
}

}  // namespace kestrave
