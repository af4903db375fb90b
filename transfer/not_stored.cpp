/*
 * Holds the operator's text for each reason and builds the log line around it.
 */
#include "transfer/not_stored.h"

#include <array>

namespace kestrave {
namespace {

// In the order of the enumerators.
constexpr std::array<std::string_view, 5> kTexts = {
    "框架没有给出下载地址",
    "文件名里没有可用作保存名的部分",
    "保存目录的路径太长，放不下这个文件名",
    "同名文件的编号已用尽",
    "无法创建保存文件夹",
};

}  // namespace

std::string_view NotStoredText(NotStoredReason reason) {
  // The enumerator's value is the index, so a new reason needs its text at the same position and a
  // larger array.
  return kTexts[static_cast<std::size_t>(reason)];
}

std::string NotStoredLogLine(std::string_view name, NotStoredReason reason) {
  std::string line = "未保存文件“";
  line.append(name).append("”：").append(NotStoredText(reason));
  return line;
}

}  // namespace kestrave
