#include "transfer/start_checks.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "hostapi/text.h"
#include "transfer/account_number.h"
#include "transfer/file_store.h"

namespace kestrave {
namespace {

struct ChatLists {
  AccountList privateRobots, groupRobots, groups;
};

ChatLists ReadChatLists(const SettingsSection& settings) {
  return {ReadAccountList(kPrivateRobotKey, settings.Get(kPrivateRobotKey)),
          ReadAccountList(kGroupRobotKey, settings.Get(kGroupRobotKey)),
          ReadAccountList(kNotifyGroupKey, settings.Get(kNotifyGroupKey))};
}

std::string Named(std::string_view key, const AccountList& list) {
  return std::string(key) + "：" + JoinNumbers(list.numbers);
}

// Creates a file of a name no other file has in `directory`; it goes again when closed.
bool CanCreateFileIn(const std::string& directory) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = directory + "kestrave-write-check-" +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
                             ".tmp";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      DeleteFileA(path.c_str());
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// "52.3 GB", "812.5 MB": a drive's room as people read it.
std::string SizeForPeople(std::uint64_t bytes) {
  constexpr double kMegabyte = 1024.0 * 1024.0;
  const double megabytes = static_cast<double>(bytes) / kMegabyte;
  char text[32];
  if (megabytes >= 1024.0) {
    std::snprintf(text, sizeof text, "%.1f GB", megabytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", megabytes);
  }
  return text;
}

}  // namespace

std::string DescribeServedChats(const SettingsSection& settings) {
  const ChatLists lists = ReadChatLists(settings);
  std::string text = lists.privateRobots.empty() ? "未设置私聊机器人：私聊文件不会保存"
                                                 : Named(kPrivateRobotKey, lists.privateRobots);
  text += "；";
  if (lists.groupRobots.empty() && lists.groups.empty()) {
    return text + "未设置群聊机器人和通知群：群文件不会保存";
  }
  text += lists.groupRobots.empty() ? "未设置群聊机器人：群文件不会保存"
                                    : Named(kGroupRobotKey, lists.groupRobots);
  text += "；";
  text +=
      lists.groups.empty() ? "未设置通知群：群文件不会保存" : Named(kNotifyGroupKey, lists.groups);
  return text;
}

std::vector<std::string> ServedChatNotes(const SettingsSection& settings) {
  ChatLists lists = ReadChatLists(settings);
  std::vector<std::string> notes;
  for (AccountList* list : {&lists.privateRobots, &lists.groupRobots, &lists.groups}) {
    for (std::string& note : list->notes) notes.push_back(std::move(note));
  }
  return notes;
}

std::string CheckFolderForStart(const std::string& directory, std::uint64_t leastFreeBytes) {
  std::string text = "文件夹：";
  if (!IsFolder(directory)) {
    if (!MakeFolders(directory)) return text + "不存在，也无法新建：文件不会保存";
    text += "原来不存在，已新建，";
  }
  text += CanCreateFileIn(directory) ? "可写入" : "无法写入：文件不会保存";
  const std::optional<std::uint64_t> free = FreeBytesAt(directory);
  if (!free) return text + "，剩余空间未知";
  text += "，剩余空间 " + SizeForPeople(*free);
  if (*free < leastFreeBytes) text += "，已少于最少剩余空间：新文件不会下载";
  return text;
}

std::optional<std::uint64_t> FreeBytesAt(std::string_view folder) {
  std::string path(folder);
  for (;;) {
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr)) {
      return available.QuadPart;
    }
    // One folder up: "D:\a\b\" becomes "D:\a\", and the drive's root is the last try.
    std::size_t cut = FindLastCharOf(path, "\\");
    if (cut != std::string::npos && cut + 1 == path.size()) {
      path.pop_back();
      cut = FindLastCharOf(path, "\\");
    }
    if (cut == std::string::npos) return std::nullopt;
    path.resize(cut + 1);
  }
}

}  // namespace kestrave
