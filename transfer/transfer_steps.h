// The steps the private and the group transfer share once they have a file message at hand.
#pragma once

#include <string>
#include <string_view>

#include "hostapi/host_api.h"
#include "settings/settings.h"
#include "transfer/save_path.h"
#include "transfer/transfer_options.h"

namespace kestrave {

// The directory setting "自定义目录" names (DirectoryOfSetting: the desktop folder when it is
// unset, a relative one inside the data folder). The setting itself is left as it is.
std::string ReadDirectorySetting(const SettingsSection& settings);

// The options beyond the five settings, with the values that could not be read.
ParsedOptions ReadTransferOptions(const SettingsSection& settings);

// The text of member "downloadurl" of the host's answer; empty when the answer does not parse
// or has no such member.
std::string DownloadUrlOf(const std::string& downloadInformation);

// Has the host download `url` into `folder` under a save name of `name` that no other file
// there has (ReserveSavePath) and returns that path; with `makeFolder` the folder and those
// above it are made first when missing. Without an address, a folder or a save path nothing
// is downloaded: the host's log gets one line naming the file and the reason, which is
// returned.
SavePathChoice DownloadUnderSaveName(const HostApi& api, const std::string& url,
                                     const std::string& folder, std::string_view name,
                                     bool makeFolder);

// Whether "是否开启返回文件链接" is exactly "是". Without a download address there is no link
// to send, and an empty chat message is never sent.
bool LinkReplyWanted(const SettingsSection& settings);

}  // namespace kestrave
