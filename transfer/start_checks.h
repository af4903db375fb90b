// What the plug-in checks when it is enabled, for its start log line: the chats its settings
// serve, and the folder files go to (there, writable, room on its drive).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace kestrave {

// The robots and groups served, "私聊机器人：10002；群聊机器人：10001；通知群：123456,654321",
// with a plain warning in place of a chat kind that nothing is set for, such as
// "未设置私聊机器人：私聊文件不会保存".
std::string DescribeServedChats(const SettingsSection& settings);

// The log lines for the items of the robot and group settings that were read in part or not
// at all.
std::vector<std::string> ServedChatNotes(const SettingsSection& settings);

// Makes `directory` (GBK, ending in a backslash) when it is missing, creates and removes a
// file in it, and says what came of it with the free space of its drive, e.g.
// "文件夹：可写入，剩余空间 52.3 GB". With `leastFreeBytes` the line also says when the drive
// already has less free than that.
std::string CheckFolderForStart(const std::string& directory, std::uint64_t leastFreeBytes);

// The bytes free to this process on the drive of `folder`, read at the nearest folder above it
// that exists; none when the system cannot tell.
std::optional<std::uint64_t> FreeBytesAt(std::string_view folder);

}  // namespace kestrave
