// Who makes this plug-in: the texts of its registration that name the maker.
#pragma once

#include "plugin/version.h"

namespace kestrave::identity {

inline constexpr const char* kName = "Kestrave";
inline constexpr const char* kAuthor = "Kestrave 开发组";
inline constexpr const char* kVersion = KESTRAVE_VERSION_TEXT;
// The maker's after-sales chat group, shown on the last line of the description.
inline constexpr const char* kAfterSalesGroup = "735189264";
inline constexpr const char* kDescriptionHead =
    "插件简介\r\n两种模式：\r\n1、通过群聊上传\r\n2、通过私聊机器人上传\r\n售后群：";

}  // namespace kestrave::identity
