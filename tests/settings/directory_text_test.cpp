#include "settings/directory_text.h"

#include <gtest/gtest.h>

#include <map>

namespace kestrave {
namespace {

const EnvironmentLookup kEnvironment = [](std::string_view name) -> std::optional<std::string> {
  static const std::map<std::string, std::string, std::less<>> values = {
      {"USERPROFILE", "C:\\users\\操作员"}, {"EMPTY", ""}, {"SLASHED", "E:/共享/"}};
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  return found->second;
};

TEST(DirectoryTextTest, ReadsTheDirectoryAsOperatorsWriteIt) {
  struct Case {
    const char* setting;
    const char* folder;
  };
  const Case cases[] = {
      {"D:\\data", "D:\\data\\"},
      {"D:\\data\\正斜杠/子/孙", "D:\\data\\正斜杠\\子\\孙\\"},
      {"D:/a//b/", "D:\\a\\b\\"},
      {"%USERPROFILE%\\收到", "C:\\users\\操作员\\收到\\"},
      {"%SLASHED%文件", "E:\\共享\\文件\\"},
      {"%EMPTY%D:\\x", "D:\\x\\"},
      {"D:\\%NOT_SET%\\x", "D:\\%NOT_SET%\\x\\"},
      {"D:\\%NOT_SET%USERPROFILE%", "D:\\%NOT_SETC:\\users\\操作员\\"},
      {"D:\\100%", "D:\\100%\\"},
      {"D:\\名字 . \\下一层..\\末尾 ", "D:\\名字\\下一层\\末尾\\"},
      {"D:\\a\\.\\..\\b", "D:\\a\\.\\..\\b\\"},
      {"D:\\a\\...\\b", "D:\\a\\b\\"},
      {"D:x", "D:\\x\\"},
      {"D:", "D:\\"},
      {"\\\\server\\share\\x", "\\\\server\\share\\x\\"},
      {"//server/share", "\\\\server\\share\\"},
      {"\\root", "\\root\\"},
      // 0x5C is the second byte of "表"; it parts no folder names.
      {"D:\\表\\x", "D:\\表\\x\\"},
      {"收到的文件", "收到的文件\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalDirectory(c.setting, kEnvironment), c.folder) << c.setting;
  }
}

TEST(DirectoryTextTest, ChoosesTheFolderAndSaysWhereItCameFrom) {
  constexpr char kData[] = "C:\\host\\data\\";
  constexpr char kDesktop[] = "C:\\users\\me\\Desktop\\";
  struct Case {
    const char* setting;
    const char* desktop;
    const char* dataFolder;
    const char* folder;
    DirectorySource source;
  };
  const Case cases[] = {
      {"D:\\in", kDesktop, kData, "D:\\in\\", DirectorySource::kWritten},
      {"", kDesktop, kData, kDesktop, DirectorySource::kDesktop},
      {" \t\xA1\xA1 ", kDesktop, kData, kDesktop, DirectorySource::kDesktop},
      // A lone backslash is what an empty box of the window once stored, not a choice.
      {"\\", kDesktop, kData, kDesktop, DirectorySource::kDesktop},
      {" / ", kDesktop, kData, kDesktop, DirectorySource::kDesktop},
      {"", "", kData, "C:\\host\\data\\收到的文件\\", DirectorySource::kDataFolder},
      {"\xA1\xA1", "", kData, "C:\\host\\data\\收到的文件\\", DirectorySource::kDataFolder},
      {"收到/今天", kDesktop, kData, "C:\\host\\data\\收到\\今天\\", DirectorySource::kRelative},
      {"..\\旁边", kDesktop, kData, "C:\\host\\data\\..\\旁边\\", DirectorySource::kRelative},
      {"\\在根下", kDesktop, kData, "C:\\在根下\\", DirectorySource::kWritten},
      {"D:\\", kDesktop, kData, "D:\\", DirectorySource::kWritten},
      // Before the host names the data folder nothing relative can be placed.
      {"", "", "", "", DirectorySource::kDataFolder},
      {"收到", kDesktop, "", "", DirectorySource::kRelative},
  };
  for (const Case& c : cases) {
    const DirectoryChoice choice =
        ChooseDirectory(c.setting, c.dataFolder, c.desktop, kEnvironment);
    EXPECT_EQ(choice.folder, c.folder) << c.setting;
    EXPECT_EQ(choice.source, c.source) << c.setting;
  }
}

}  // namespace
}  // namespace kestrave
