#include "transfer/group_transfer.h"

#include "settings/settings.h"
#include "transfer/account_number.h"
#include "transfer/file_message.h"
#include "transfer/receive.h"
#include "transfer/start_report.h"
#include "transfer/transfer_steps.h"

namespace kestrave {

void TransferGroupFile(const HostApi& api, std::string_view settingsPath, int64_t robotAccount,
                       int64_t groupNumber, int64_t fromAccount, const char* messageText) {
  // Most messages are no file: they cost no read of the settings file.
  if (!IsFileMessage(messageText)) return;
  // One read of the file for every setting the message needs.
  const SettingsSection settings(settingsPath);
  const AccountList groups = ReadAccountList(kNotifyGroupKey, settings.Get(kNotifyGroupKey));
  const AccountList robots = ReadAccountList(kGroupRobotKey, settings.Get(kGroupRobotKey));
  LogOnce(api, groups.notes);
  LogOnce(api, robots.notes);
  if (!groups.Has(groupNumber) || !robots.Has(robotAccount)) return;
  const FileReference file = CutGroupFileMessage(messageText);
  const std::string url = DownloadUrlOf(
      api.GetGroupFileDownloadUrl(robotAccount, groupNumber, file.identifier, file.name));
  const std::optional<std::string> receipt =
      ReceiveFile(api, settings, {{true, groupNumber}, fromAccount, file, url, robotAccount});
  if (LinkReplyWanted(settings) && !url.empty())
    api.SendGroupMessage(robotAccount, groupNumber, url);
  if (receipt) api.SendGroupMessage(robotAccount, groupNumber, *receipt);
}

}  // namespace kestrave
