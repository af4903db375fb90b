// The steps the private and the group transfer share once they have a file message at hand.
#pragma once

#include <string>
#include <string_view>

#include "hostapi/host_api.h"
#include "transfer/save_path.h"

namespace kestrave {

// The directory setting "自定义目录" names (DirectoryOfSetting: the desktop folder when it is
// missing or blank). The setting itself is left as it is.
std::string ReadDirectorySetting(std::string_view settingsPath);

// The text of member "downloadurl" of the host's answer; empty when the answer does not parse
// or has no such member.
std::string DownloadUrlOf(const std::string& downloadInformation);

// Has the host download `url` into `directory` under a save name of `name` that no other file
// there has (ReserveSavePath) and returns that path. Without an address or a save path nothing
// is downloaded: the host's log gets one line naming the file and the reason, which is
// returned.
SavePathChoice DownloadUnderSaveName(const HostApi& api, const std::string& url,
                                     const std::string& directory, std::string_view name);

// Whether "是否开启返回文件链接" is exactly "是".
bool LinkReplyWanted(std::string_view settingsPath);

}  // namespace kestrave
