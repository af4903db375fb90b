/*
 * Pins down which texts count as a file message and what is cut from them. Both tests walk a
 * table. The second hands each text to the private and the group cutter, which must agree on name
 * and size and may differ only in the identifier.
 */
#include "transfer/file_message.h"

#include <gtest/gtest.h>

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

TEST(FileMessage, CutsIdentifierNameAndSizeForBothChats) {
  struct Case {
    const char* text;
    // The private identifier starts after "fileId=", the group one right after "[file,", so "/g1"
    // without that key is found by the group cut alone.
    const char* privateIdentifier;
    const char* groupIdentifier;
    const char* name;
    const char* size;
  };
  // The name ends at the first ",fileSize", even one inside the file name. Without fileSize the
  // name is empty too, and without fileName so is the identifier.
  const Case cases[] = {
      {"[file,fileId=/ab,fileName=x.txt,fileSize=12]", "/ab", "fileId=/ab", "x.txt", "12"},
      {"[file,fileId=/ab,fileName=a,fileSize.txt,fileSize=3]", "/ab", "fileId=/ab", "a", "3"},
      {"[file,fileId=/c,fileName=乗億.txt,fileSize=1]", "/c", "fileId=/c", "乗億.txt", "1"},
      {"[file,/g1,fileName=y.zip,fileSize=9,md5=ff]", "", "/g1", "y.zip", "9"},
      {"[file,fileId=/ab,fileName=x.txt]", "/ab", "fileId=/ab", "", ""},
      {"[file,fileId=/ab]", "", "", "", ""},
      {"[file,fileId=,fileName=,fileSize=0]", "", "fileId=", "", "0"},
  };
  for (const Case& c : cases) {
    const FileReference privateFile = CutPrivateFileMessage(c.text);
    const FileReference groupFile = CutGroupFileMessage(c.text);
    EXPECT_EQ(privateFile.identifier, c.privateIdentifier) << c.text;
    EXPECT_EQ(groupFile.identifier, c.groupIdentifier) << c.text;
    EXPECT_EQ(privateFile.name, c.name) << c.text;
    EXPECT_EQ(groupFile.name, c.name) << c.text;
    EXPECT_EQ(privateFile.size, c.size) << c.text;
    EXPECT_EQ(groupFile.size, c.size) << c.text;
  }
}

}  // namespace
}  // namespace kestrave
