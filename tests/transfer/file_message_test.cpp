#include "transfer/file_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrave {
namespace {

TEST(FileMessage, RecognisesOnlyTheExactFileCodeAtTheStart) {
  struct Case {
    const char* text;
    bool isFile;
  };
  const Case cases[] = {
      {nullptr, false},
      {"", false},
      {"[fil", false},
      {"[file", true},
      {"[file,fileId=/a]", true},
      {"[File,fileId=/a]", false},
      {" [file,fileId=/a]", false},
      {"[pic,hash=1]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFileMessage(c.text), c.isFile) << (c.text ? c.text : "(null)");
  }
}

TEST(FileMessage, CutsIdentifierAndNameForBothChats) {
  struct Case {
    const char* text;
    const char* privateIdentifier;
    const char* groupIdentifier;
    const char* name;
  };
  const Case cases[] = {
      {"[file,fileId=/ab,fileName=x.txt,fileSize=12]", "/ab", "fileId=/ab", "x.txt"},
      {"[file,fileId=/ab,fileName=a,fileSize.txt,fileSize=3]", "/ab", "fileId=/ab", "a"},
      {"[file,fileId=/c,fileName=乗億.txt,fileSize=1]", "/c", "fileId=/c", "乗億.txt"},
      {"[file,/g1,fileName=y.zip,fileSize=9]", "", "/g1", "y.zip"},
      {"[file,fileId=/ab,fileName=x.txt]", "/ab", "fileId=/ab", ""},
      {"[file,fileId=/ab]", "", "", ""},
      {"[file,fileId=,fileName=,fileSize=0]", "", "fileId=", ""},
  };
  for (const Case& c : cases) {
    const FileReference privateFile = CutPrivateFileMessage(c.text);
    const FileReference groupFile = CutGroupFileMessage(c.text);
    EXPECT_EQ(privateFile.identifier, c.privateIdentifier) << c.text;
    EXPECT_EQ(groupFile.identifier, c.groupIdentifier) << c.text;
    EXPECT_EQ(privateFile.name, c.name) << c.text;
    EXPECT_EQ(groupFile.name, c.name) << c.text;
  }
}

// nullptr stands for "no save name".
TEST(FileMessage, SaveNameIsTheLastPartInASafeWindowsForm) {
  struct Case {
    std::string name;
    const char* saveName;
  };
  const Case cases[] = {
      {"x.txt", "x.txt"},
      {"..\\..\\run.bat", "run.bat"},
      {"a/b/c.txt", "c.txt"},
      {"C:evil.txt", "evil.txt"},
      {"dir\\", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"dir\\..", nullptr},
      // Second bytes 0x5C and 0x7C belong to their characters.
      {"乗.txt", "乗.txt"},
      {"嘰墊億.doc", "嘰墊億.doc"},
      {"a\\乗", "乗"},
      {"億", "億"},
      {"表格\\能.txt", "能.txt"},
      // A lead byte that ends the name stands alone and cannot hide a separator.
      {"a\x81", "a\x81"},
      {"a<b>c\"d|e?f*g.txt", "a_b_c_d_e_f_g.txt"},
      {"tab\there\x1f.txt", "tab_here_.txt"},
      {"name. . .", "name"},
      {"report.txt  ", "report.txt"},
      {"乗.", "乗"},
      {" . ", nullptr},
      {"nul.txt", "_nul.txt"},
      {"CON", "_CON"},
      {"Com1.log", "_Com1.log"},
      {"lpt9", "_lpt9"},
      {"nul.tar.gz", "_nul.tar.gz"},
      {"aux .txt", "_aux .txt"},
      {"nul...", "_nul"},
      {"dir\\prn", "_prn"},
      {"COM0.txt", "COM0.txt"},
      {"LPT10", "LPT10"},
      {"console.txt", "console.txt"},
      {"auxiliary", "auxiliary"},
      {"xnul", "xnul"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> saveName = SaveName(c.name);
    if (c.saveName == nullptr) {
      EXPECT_FALSE(saveName.has_value()) << c.name << " -> " << saveName.value_or("");
    } else {
      EXPECT_EQ(saveName.value_or("(none)"), c.saveName) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrave
