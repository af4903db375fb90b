#include "transfer/private_transfer.h"

#include "settings/settings.h"
#include "transfer/account_number.h"
#include "transfer/file_message.h"
#include "transfer/receive.h"
#include "transfer/start_report.h"
#include "transfer/transfer_steps.h"

namespace kestrave {

void TransferPrivateFile(const HostApi& api, std::string_view settingsPath, int64_t fromAccount,
                         int64_t robotAccount, const char* messageText) {
  // Most messages are no file: they cost no read of the settings file.
  if (!IsFileMessage(messageText)) return;
  // One read of the file for every setting the message needs.
  const SettingsSection settings(settingsPath);
  const AccountList robots = ReadAccountList(kPrivateRobotKey, settings.Get(kPrivateRobotKey));
  LogOnce(api, robots.notes);
  if (!robots.Has(robotAccount)) return;
  const FileReference file = CutPrivateFileMessage(messageText);
  const std::string url =
      DownloadUrlOf(api.GetFriendFileDownloadUrl(robotAccount, file.identifier, file.name));
  const std::optional<std::string> receipt =
      ReceiveFile(api, settings, {{false, fromAccount}, fromAccount, file, url, robotAccount});
  if (LinkReplyWanted(settings) && !url.empty())
    api.SendFriendMessage(robotAccount, fromAccount, url);
  if (receipt) api.SendFriendMessage(robotAccount, fromAccount, *receipt);
}

}  // namespace kestrave
