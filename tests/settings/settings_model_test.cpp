/*
 * Checks the logic behind the settings window without opening one: which link box ends up checked
 * after a click, which directory is shown, and what Save puts in the file. Each check drives a
 * model that knows only a path, then reads the same file back with ReadSetting. The fixture gives
 * each test its own directory, and the loops delete the file before each case.
 */
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "tests/host/desktop_folder.h"
#include "tests/host/temp_directory.h"

namespace kestrave {
namespace {

using testing::TempDirectory;

// The members depend on their order: the path is built from the directory, and the model from the
// path.
class SettingsModelTest : public ::testing::Test {
 protected:
  TempDirectory directory_;
  const std::string path_ = directory_.path() + std::string(kSettingsFileName);
  SettingsModel model_{path_};
};

TEST_F(SettingsModelTest, ClickOnTheLinkPair) {
  struct Case {
    LinkBox clicked;
    LinkMarks afterToggle;
    LinkMarks shown;
    const char* stored;  // nullptr: nothing written
  };
  // The marks passed in are those left after the box has toggled itself. Clicking an unchecked box
  // gives {true, true}, and the model unchecks the other one. Clicking the checked box gives
  // {false, false}, and the model checks it again without writing.
  const Case cases[] = {
      {LinkBox::kOn, {true, true}, {true, false}, "是"},
      {LinkBox::kOn, {true, false}, {true, false}, "是"},
      {LinkBox::kOn, {false, false}, {true, false}, nullptr},  // the checked box was clicked
      {LinkBox::kOff, {true, true}, {false, true}, "否"},
      {LinkBox::kOff, {false, false}, {false, true}, nullptr},
  };
  for (const Case& c : cases) {
    DeleteFileA(path_.c_str());
    EXPECT_EQ(model_.Click(c.clicked, c.afterToggle), c.shown);
    EXPECT_EQ(ReadSetting(path_, kLinkReplyKey, "none"), c.stored ? c.stored : "none");
  }
}

// A blank directory means the desktop, as for the transfers; a set one gains its backslash.
TEST_F(SettingsModelTest, DirectoryShownAtOpening) {
  const std::string desktop = testing::SystemDesktopFolder();
  ASSERT_EQ(desktop.substr(1, 2), ":\\") << desktop;
  struct Case {
    const char* value;  // nullptr: the key is missing
    std::string shown;
  };
  const Case cases[] = {
      {nullptr, desktop},       {"", desktop}, {"\"  \"", desktop}, {"D:\\in", "D:\\in\\"},
      {"D:\\in\\", "D:\\in\\"}, {"\\", "\\"},
  };
  for (const Case& c : cases) {
    DeleteFileA(path_.c_str());
    // Another key is written so that the file and section exist even when the directory key is
    // missing.
    WriteSetting(path_, kGroupRobotKey, "1");
    if (c.value) WriteSetting(path_, kDirectoryKey, c.value);
    EXPECT_EQ(model_.Open().texts[static_cast<std::size_t>(SettingsBox::kDirectory)], c.shown)
        << (c.value ? c.value : "(missing)");
    // Opening also writes the shown directory back, so a blank setting becomes the desktop path in
    // the file.
    EXPECT_EQ(ReadSetting(path_, kDirectoryKey), c.shown);
  }
}

TEST_F(SettingsModelTest, SaveStoresTextsUnalteredAndTellsWhetherAllWereStored) {
  const SettingsTexts texts = {"", " 12x", "１２", "D:\\out"};
  EXPECT_TRUE(model_.Save(texts));
  EXPECT_EQ(ReadSetting(path_, kGroupRobotKey, "none"), "");
  // Save stores the leading space; the profile read is what drops it.
  EXPECT_EQ(ReadSetting(path_, kNotifyGroupKey), "12x");
  EXPECT_EQ(ReadSetting(path_, kPrivateRobotKey), "１２");
  EXPECT_EQ(ReadSetting(path_, kDirectoryKey), "D:\\out");

  const std::string elsewhere = directory_.path() + "missing\\" + std::string(kSettingsFileName);
  EXPECT_FALSE(SettingsModel(elsewhere).Save(texts));
  EXPECT_FALSE(SettingsModel("").Save(texts));
}

TEST_F(SettingsModelTest, FileShownInMessages) {
  EXPECT_EQ(model_.FileShown(), path_);
  EXPECT_EQ(SettingsModel("").FileShown(), "系统配置.ini");
}

}  // namespace
}  // namespace kestrave
