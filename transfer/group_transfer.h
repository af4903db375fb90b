// Files posted in a configured group where a configured robot receives them.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostapi/host_api.h"

namespace kestrave {

// When `groupNumber` is one of the groups of setting "通知群", `robotAccount` one of the robots
// of "群聊机器人" (any listed robot in any listed group) and the message is a file message, has the
// host download the file into the configured directory and, when the link setting is on, posts the
// download address into the same group. `fromAccount`, the member who posted it, goes into the
// record. Leaves the settings file unchanged.
void TransferGroupFile(const HostApi& api, std::string_view settingsPath, int64_t robotAccount,
                       int64_t groupNumber, int64_t fromAccount, const char* messageText);

}  // namespace kestrave
