/*
 * Drives SettingsModel against real files and checks what it shows, stores and refuses, with no
 * window involved. The model is given only a path; the tests look at the file behind it through
 * ReadSetting or by its raw bytes. No file exists when a test starts, so a key never written can
 * be told from one stored empty.
 */
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "tests/host/desktop_folder.h"
#include "tests/host/temp_directory.h"

namespace kestrave {
namespace {

using testing::ReadFileBytes;
using testing::TempDirectory;
using testing::WriteFileBytes;

class SettingsModelTest : public ::testing::Test {
 protected:
  // Members are initialised in this order: path_ is built from directory_ and model_ from path_,
  // so reordering them would use one before it exists.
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
  // afterToggle holds the marks once the clicked box has flipped itself. In the first row Off was
  // checked and On is clicked, so both are checked; the model leaves only On and stores "是".
  const Case cases[] = {
      {LinkBox::kOn, {true, true}, {true, false}, "是"},
      {LinkBox::kOn, {true, false}, {true, false}, "是"},
      {LinkBox::kOn, {false, false}, {true, false}, nullptr},  // the checked box was clicked
      {LinkBox::kOff, {true, true}, {false, true}, "否"},
      {LinkBox::kOff, {false, false}, {false, true}, nullptr},
  };
  for (const Case& c : cases) {
    // With the previous case's file gone, reading "none" proves that this click stored nothing.
    DeleteFileA(path_.c_str());
    EXPECT_EQ(model_.Click(c.clicked, c.afterToggle), c.shown);
    EXPECT_EQ(ReadSetting(path_, kLinkReplyKey, "none"), c.stored ? c.stored : "none");
  }
}

// Opening reads the settings as they stand and writes nothing, whatever the file holds.
TEST_F(SettingsModelTest, OpeningShowsTheSettingsAsTheyStandAndWritesNothing) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no settings file
    SettingsTexts texts;
  };
  const Case cases[] = {
      {"no file", nullptr, {"", "", "", ""}},
      {"no directory key", "[系统配置]\r\n私聊机器人 = 10002\r\n", {"", "", "10002", ""}},
      {"a directory without backslash", "[系统配置]\n自定义目录=D:\\in\n", {"", "", "", "D:\\in"}},
      {"a blank directory", "[系统配置]\r\n自定义目录=\"  \"\r\n", {"", "", "", "  "}},
      {"values the transfers cannot read",
       "[系统配置]\r\n分目录方式=随便\r\n通知群=12x\r\n",
       {"", "12x", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(path_.c_str());
    if (c.file) WriteFileBytes(path_, c.file);
    const SettingsShown shown = model_.Open();
    EXPECT_EQ(shown.texts, c.texts);
    // The cue is the desktop folder in every case, even when a directory is set.
    EXPECT_EQ(shown.directoryCue, testing::SystemDesktopFolder());
    if (c.file) {
      EXPECT_EQ(ReadFileBytes(path_), c.file);
    } else {
      EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

TEST_F(SettingsModelTest, SaveStoresTextsUnalteredAndTellsWhetherAllWereStored) {
  // The texts are group robot, notification group, private robot and directory. " 12x" reads back
  // without its blank because reading trims an unquoted value; the full-width digits stay
  // full-width.
  const SettingsTexts texts = {"", " 12x", "１２", "D:\\out"};
  EXPECT_TRUE(model_.Save(texts));
  EXPECT_EQ(ReadSetting(path_, kGroupRobotKey, "none"), "");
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
