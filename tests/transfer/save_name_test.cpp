#include "transfer/save_name.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kestrave {
namespace {

// Twenty two-byte characters: a cut counted in bytes would split one of them.
const std::string kWide = "表格能报告表格能报告表格能报告表格能报告";

std::string Xs(std::size_t count) { return std::string(count, 'x'); }

// A name and its save name; nullptr stands for "no save name".
struct NameCase {
  std::string name;
  const char* saveName;
};

template <std::size_t N>
void ExpectSaveNames(const NameCase (&cases)[N]) {
  for (const NameCase& c : cases) {
    const std::optional<std::string> saveName = SaveName(c.name);
    if (c.saveName == nullptr) {
      EXPECT_FALSE(saveName.has_value()) << c.name << " -> " << saveName.value_or("");
    } else {
      EXPECT_EQ(saveName.value_or("(none)"), c.saveName) << c.name;
    }
  }
}

TEST(SaveName, IsTheLastPartInASafeWindowsForm) {
  const NameCase cases[] = {
      {"x.txt", "x.txt"},
      {"..\\..\\run.bat", "run.bat"},
      {"a/b/c.txt", "c.txt"},
      {"C:evil.txt", "evil.txt"},
      {"c:\\Windows\\win.ini", "win.ini"},
      {"D:", nullptr},
      // Any other colon is kept as "_": the name stays whole and names no stream of a file.
      {"会议纪要 2026-12-01 10:30.docx", "会议纪要 2026-12-01 10_30.docx"},
      {"周报 09:30.docx", "周报 09_30.docx"},
      {"a.txt:hidden", "a.txt_hidden"},
      {"::$DATA", "__$DATA"},
      {"1:x.txt", "1_x.txt"},
      {"dir\\C:x.txt", "C_x.txt"},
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
      {"ab\xCE\\", "ab\xCE\\"},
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
  ExpectSaveNames(cases);
}

// A lead byte (0x81 to 0xFE) without a trail byte after it becomes "_" and the next byte counts
// alone: Windows would read the pair as two characters, or refuse the name.
TEST(SaveName, LeadByteWithoutTrailByteBecomesUnderscore) {
  const NameCase cases[] = {
      {"\xCE\n.txt", "__.txt"},
      {"\xCE\x1F"
       "a.txt",
       "__a.txt"},
      {"\xCE\t", "__"},
      {"a\xCE", "a_"},
      {"a\x81", "a_"},
      {"\xCE\xFF.txt", "_\xFF.txt"},
      {"\xCE\x7F.txt", "_\x7F.txt"},
      {"\xCE .txt", "_ .txt"},
      {"name\xCE.", "name_"},
      {"\xCE\xCE\n", "\xCE\xCE_"},
      // The byte after such a lead byte is a separator or forbidden character of its own.
      {"\xCE:evil.txt", "__evil.txt"},
      {"x\xCE/run.bat", "run.bat"},
      {"\xCE\"x.txt", "__x.txt"},
      // 0x80 and 0xFF lead nothing: they are characters of their own, and so is what follows.
      {"\x80.txt", "\x80.txt"},
      {"\x80\\run.bat", "run.bat"},
      {"\xFF|x.txt", "\xFF_x.txt"},
  };
  ExpectSaveNames(cases);
}

TEST(SaveName, LongNameLosesCharactersBeforeItsExtension) {
  struct Case {
    const char* what;
    std::string name;
    std::size_t room;
    std::string saveName;  // empty: no save name
  };
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz.txt";
  const Case cases[] = {
      {"fits exactly", alphabet, 30, alphabet},
      {"one too long, cut with room for a number", alphabet, 29, "abcdefghijklmnopq.txt"},
      {"two-byte characters at the cut", "a" + kWide + ".doc", 17, "a表格能报.doc"},
      {"two-byte characters, tight room", "a" + kWide + ".doc", 10, "a表格能报告.doc"},
      {"no extension", Xs(300), 255, Xs(242)},
      {"never more than a stored name's 250", Xs(300), 1000, Xs(242)},
      {"a leading dot starts no extension", std::string(".").append(Xs(300)), 255,
       std::string(".").append(Xs(241))},
      {"the extension starts at the last dot", std::string("a.b.").append(Xs(300)).append(".c"),
       100, std::string("a.b.").append(Xs(86)).append(".c")},
      {"no spaces at the cut", "abcdefghij      klmnopqrstuvwxyz", 20, "abcdefghij"},
      {"no room for a number", "abcdefghij.txt", 8, "abcd.txt"},
      {"one character and the extension", "abcdefghij.txt", 5, "a.txt"},
      {"not even one character", "abcdefghij.txt", 4, ""},
      {"an extension too long for any name is cut", std::string("a.").append(Xs(300)), 255,
       std::string("a.").append(Xs(240))},
      {"so is one of 260 characters", std::string("报告.").append(Xs(260)), 255,
       std::string("报告.").append(Xs(235))},
      {"the longest extension kept", std::string("abcdefghij.").append(Xs(240)), 1000,
       std::string("a.").append(Xs(240))},
      {"a cut never leaves a device name", "CONSOLE-output-log.txt", 15, "CO.txt"},
      {"short names stay", "nul.txt", 8, "_nul.txt"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> saveName = SaveName(c.name, c.room);
    EXPECT_EQ(saveName.value_or(""), c.saveName) << c.what;
    if (saveName) {
      EXPECT_LE(FileNameCharCount(*saveName), c.room) << c.what;
    }
  }
}

std::string Repeated(const std::string& character, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += character;
  return out;
}

// Under Wine a name may hold 255 bytes of UTF-8 and a stored name keeps within 250, leaving
// room for a host's ".part": a Chinese character takes three, a Greek one two. The cut is the
// one for characters: before the extension, whole characters, room kept for a number, no blank
// at the end.
TEST(SaveName, LongNameFitsIn250BytesOfUtf8) {
  struct Case {
    const char* what;
    std::string name;
    std::string saveName;
  };
  const std::string han = "表";   // three bytes of UTF-8
  const std::string alpha = "α";  // two
  const Case cases[] = {
      {"247 bytes stay", Repeated(han, 81) + ".pdf", Repeated(han, 81) + ".pdf"},
      {"250 bytes stay", std::string("abc").append(Repeated(han, 81)).append(".pdf"),
       std::string("abc").append(Repeated(han, 81)).append(".pdf")},
      {"251 bytes are cut", std::string("abcd").append(Repeated(han, 81)).append(".pdf"),
       std::string("abcd").append(Repeated(han, 78)).append(".pdf")},
      {"253 bytes, fine for Wine alone, are cut", Repeated(han, 83) + ".pdf",
       Repeated(han, 79) + ".pdf"},
      {"fine on Windows, cut for Wine", Repeated(han, 217) + ".pdf", Repeated(han, 79) + ".pdf"},
      {"a cut between characters of three",
       std::string("a").append(Repeated(han, 90)).append(".pdf"),
       std::string("a").append(Repeated(han, 79)).append(".pdf")},
      {"two-byte Greek, 250 bytes", Repeated(alpha, 123) + ".txt", Repeated(alpha, 123) + ".txt"},
      {"two-byte Greek, 252 bytes", Repeated(alpha, 124) + ".txt", Repeated(alpha, 119) + ".txt"},
      {"no blank at the cut", Repeated(han, 79) + " " + Repeated(han, 50) + ".txt",
       Repeated(han, 79) + ".txt"},
      {"no extension", Repeated(han, 100), Repeated(han, 80)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveName(c.name).value_or("(none)"), c.saveName) << c.what;
  }
  // The copies of a cut name keep its stem.
  const std::string cut = Repeated(han, 79) + ".pdf";
  EXPECT_EQ(NumberedSaveName(cut, 2).value_or(""), Repeated(han, 79) + " (2).pdf");
  EXPECT_EQ(NumberedSaveName(cut, 99999).value_or(""), Repeated(han, 79) + " (99999).pdf");
  EXPECT_EQ(NumberedSaveName(cut, 1000000).value_or(""), Repeated(han, 78) + " (1000000).pdf");
}

TEST(SaveName, NumberedCopiesNumberBeforeTheLastDot) {
  struct Case {
    std::string saveName;
    unsigned number;
    std::size_t room;
    std::string numbered;  // empty: none fits
  };
  const Case cases[] = {
      {"photo.jpg", 1, 255, "photo.jpg"},
      {"photo.jpg", 2, 255, "photo (2).jpg"},
      {"archive.tar.gz", 3, 255, "archive.tar (3).gz"},
      {"README", 2, 255, "README (2)"},
      {".bashrc", 12, 255, ".bashrc (12)"},
      {"报告.docx", 2, 255, "报告 (2).docx"},
      // A name shortened with room for a number keeps its stem up to " (99999)".
      {"abcdefghijklmnopq.txt", 2, 29, "abcdefghijklmnopq (2).txt"},
      {"abcdefghijklmnopq.txt", 99999, 29, "abcdefghijklmnopq (99999).txt"},
      {"abcdefghijklmnopq.txt", 100000, 29, "abcdefghijklmnop (100000).txt"},
      {"表格能报告.txt", 10, 12, "表格能 (10).txt"},
      {"abcd.txt", 2, 9, "a (2).txt"},
      {"abcd.txt", 2, 8, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberedSaveName(c.saveName, c.number, c.room).value_or(""), c.numbered)
        << c.saveName << " #" << c.number;
  }
}

// Windows compares file names with ASCII letters in either case; trail bytes in the letter
// range are parts of other characters and stay.
TEST(SaveName, FoldedFormLowersAsciiLettersOnly) {
  EXPECT_EQ(FoldedFileName("D:\\Files\\Photo.JPG"), "d:\\files\\photo.jpg");
  EXPECT_EQ(FoldedFileName("\x81\x41\x81Z.TXT"), "\x81\x41\x81Z.txt");
  EXPECT_EQ(FoldedFileName("表A"), "表a");
}

}  // namespace
}  // namespace kestrave
