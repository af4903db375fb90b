#include "transfer/save_name_book.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "transfer/file_name_key.h"
#include "transfer/save_name.h"

namespace kestrave {
namespace {

// A directory whose files are a fixed list, found in any case as Windows finds them; counts how
// often the book looks at it.
struct FakeDirectory {
  std::set<std::u16string> keys;
  int looks = 0;
  void Add(const std::string& name) { keys.insert(FileNameKey(name)); }
  SaveNameBook::Exists Exists() {
    return [this](const std::string& name) {
      ++looks;
      return keys.contains(FileNameKey(name));
    };
  }
};

class Book : public ::testing::Test {
 protected:
  std::string Reserve(const char* name, const char* directory = "D:\\in\\") {
    return book_.Reserve(directory, name, kLongestFileName, in_.Exists()).value_or("(none)");
  }

  SaveNameBook book_;
  FakeDirectory in_;
};

TEST_F(Book, GivesTheFirstNameThatIsNeitherAFileNorGivenBefore) {
  for (const char* file : {"photo.jpg", "photo (3).jpg", "Report (2).PDF"}) in_.Add(file);
  EXPECT_EQ(Reserve("photo.jpg"), "photo (2).jpg");
  EXPECT_EQ(Reserve("photo.jpg"), "photo (4).jpg");
  EXPECT_EQ(Reserve("PHOTO.JPG"), "PHOTO (5).JPG");
  EXPECT_EQ(Reserve("photo.jpg", "d:\\IN\\"), "photo (6).jpg");
  EXPECT_EQ(Reserve("report.pdf"), "report.pdf");
  EXPECT_EQ(Reserve("REPORT.pdf"), "REPORT (3).pdf");
}

TEST_F(Book, NamesAreKeptApartByDirectoryAndByCharacter) {
  EXPECT_EQ(Reserve("a.txt"), "a.txt");
  EXPECT_EQ(Reserve("a.txt", "D:\\other\\"), "a.txt");
  // Trail bytes that look like capitals and small letters make different characters.
  EXPECT_EQ(Reserve("\x81\x41.txt"), "\x81\x41.txt");
  EXPECT_EQ(Reserve("\x81\x61.txt"), "\x81\x61.txt");
}

// Windows' file systems ignore the case of every letter that has one, not of ASCII alone.
TEST_F(Book, NamesDifferingOnlyInCaseAreOneName) {
  struct Case {
    const char* first;
    const char* second;
    const char* secondGiven;
  };
  const Case cases[] = {
      {"Α.txt", "α.txt", "α (2).txt"},        // Greek
      {"Ａ.txt", "ａ.txt", "ａ (2).txt"},     // full-width Latin
      {"Д.txt", "д.txt", "д (2).txt"},        // Cyrillic
      {"表Ω.TXT", "表ω.txt", "表ω (2).txt"},  // beside a Chinese character
      {"photo.jpg", "PHOTO.JPG", "PHOTO (2).JPG"},
      // Different letters, whatever their case.
      {"A.txt", "Α.txt", "Α.txt"},    // Latin and Greek capital A
      {"a.txt", "ａ.txt", "ａ.txt"},  // ASCII and full-width
      {"ā.txt", "á.txt", "á.txt"},    // two accents
      {"е.txt", "ё.txt", "ё.txt"},    // with and without diaeresis
      {"表.txt", "衷.txt", "衷.txt"},
  };
  for (const Case& c : cases) {
    SaveNameBook book;
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(book.Reserve("D:\\in\\", c.first, kLongestFileName, none).value_or(""), c.first);
    EXPECT_EQ(book.Reserve("D:\\in\\", c.second, kLongestFileName, none).value_or(""),
              c.secondGiven)
        << c.first << " / " << c.second;
  }
  // A file already there is found in any case as well.
  in_.Add("Ω.txt");
  EXPECT_EQ(Reserve("ω.txt"), "ω (2).txt");
  // So is a directory.
  EXPECT_EQ(Reserve("x.txt", "D:\\Дом\\"), "x.txt");
  EXPECT_EQ(Reserve("x.txt", "d:\\дОМ\\"), "x (2).txt");
}

TEST_F(Book, ANumberedNameGivenFirstIsSkippedByTheCopies) {
  EXPECT_EQ(Reserve("a (2).txt"), "a (2).txt");
  EXPECT_EQ(Reserve("a.txt"), "a.txt");
  EXPECT_EQ(Reserve("a.txt"), "a (3).txt");
  EXPECT_EQ(Reserve("a (2).txt"), "a (2) (2).txt");
}

// A name that fills its room and whose stem is its own cut copy: its second form spells the
// name itself, which the book skips as taken.
TEST_F(Book, ACopySpellingTheNameItselfIsSkipped) {
  const std::string name = ",f,_ (2). \xff]";
  ASSERT_EQ(NumberedSaveName(name, 2, 12), name);
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(book_.Reserve("D:\\", name, 12, none), name);
  EXPECT_EQ(book_.Reserve("D:\\", name, 12, none), ",f,_ (3). \xff]");
}

// Each copy looks at one form and at the directory once, however many came before it; only
// the first copy walks past the files already there.
TEST_F(Book, ThousandsOfCopiesCostOneLookEach) {
  in_.Add("scan.png");
  for (int n = 2; n <= 500; ++n) in_.Add("scan (" + std::to_string(n) + ").png");
  std::set<std::string> given;
  for (int i = 0; i < 2000; ++i) given.insert(Reserve("scan.png"));
  EXPECT_EQ(given.size(), 2000u);
  EXPECT_TRUE(given.contains("scan (501).png"));
  EXPECT_TRUE(given.contains("scan (2500).png"));
  EXPECT_EQ(in_.looks, 500 + 2000);
  EXPECT_EQ(book_.formsLookedAt(), 500u + 2000u);
}

// In ten characters "ab.txt" has copies up to "a (99).txt"; the hundredth would not fit.
TEST_F(Book, NoNameWhenNoNumberedCopyFitsAnyMore) {
  in_.Add("ab.txt");
  for (int n = 2; n <= 9; ++n) in_.Add("ab (" + std::to_string(n) + ").txt");
  for (int n = 10; n <= 99; ++n) in_.Add("a (" + std::to_string(n) + ").txt");
  EXPECT_FALSE(book_.Reserve("D:\\in\\", "ab.txt", 10, in_.Exists()).has_value());
  EXPECT_EQ(in_.looks, 1 + 8 + 90);
}

// A file system that reports every name as present must not hold a host thread forever.
TEST_F(Book, GivesUpAfterSoManyLooksAndGoesOnFromThereNextTime) {
  unsigned looks = 0;
  const auto everything = [&](const std::string&) { return ++looks > 0; };
  EXPECT_FALSE(book_.Reserve("D:\\in\\", "a.txt", kLongestFileName, everything).has_value());
  EXPECT_EQ(looks, SaveNameBook::kMostLooks);
  EXPECT_EQ(Reserve("a.txt"), "a (" + std::to_string(SaveNameBook::kMostLooks + 1) + ").txt");
}

}  // namespace
}  // namespace kestrave
