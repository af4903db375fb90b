// Files sent to a configured robot in a private chat.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostapi/host_api.h"

namespace kestrave {

// When `robotAccount` is one of the robots of setting "私聊机器人" and the message is a file
// message, has the host download the file into the configured directory and, when the link setting
// is on, sends the download address back to `fromAccount`. Leaves the settings file unchanged.
void TransferPrivateFile(const HostApi& api, std::string_view settingsPath, int64_t fromAccount,
                         int64_t robotAccount, const char* messageText);

}  // namespace kestrave
