// An INI file as its bytes stand, in the encoding it was saved in. It is read by the rules of
// the system's profile functions, whatever the encoding, and edited line by line, so that a
// write changes or adds one line and leaves every other byte of the file as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave {

// How the file's text is stored. A byte-order mark decides; without one, a file whose bytes are
// well-formed UTF-8 and hold at least one character beyond ASCII is UTF-8, any other is GBK. A
// file with lines of both kinds is read line by line (IniText::IsMixed).
enum class TextEncoding { kGbk, kUtf8, kUtf8WithBom, kUtf16Le };

// The encoding as the operator's log names it: "GBK", "UTF-8", "UTF-8（带BOM）", "UTF-16 LE".
std::string_view EncodingName(TextEncoding encoding);

class IniText {
 public:
  // The text of a file's bytes; no bytes are a new file, to be written in GBK.
  explicit IniText(std::string_view bytes = {});

  TextEncoding Encoding() const { return encoding_; }
  // Whether the file has lines in UTF-8 and lines in GBK (without byte-order mark, or behind a
  // UTF-8 one in a file that is not well-formed UTF-8 as a whole): each line is then read in its
  // own encoding, as a whole file would be. The numbers (from 1) of the lines of each kind; lines
  // of ASCII alone read alike both ways and are in neither list.
  bool IsMixed() const { return mixed_; }
  const std::vector<std::size_t>& Utf8Lines() const { return utf8Lines_; }
  const std::vector<std::size_t>& GbkLines() const { return gbkLines_; }

  // The value (GBK) of `key` in `section`: blanks around it trimmed and one pair of enclosing
  // quotes dropped. Names of sections and keys compare without case and without the blanks
  // around them; of a key written twice the first counts, and a section written twice counts
  // as one. None when the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // The keys (GBK, as first written) written more than once in `section`, each once, in the
  // order their repeats come: all but the first line of each count for nothing.
  std::vector<std::string> RepeatedKeys(std::string_view section) const;

  // Stores `value` under `key`: the key's first line gets the new value, in that line's
  // encoding; a key that is missing gets a line at the end of its section, a missing section
  // is added at the end of the file. A line break in the value is stored as a blank, so a value
  // stays on its line.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The file's bytes, byte-order mark included.
  std::string Bytes() const;

 private:
  // How a line's bytes decode; a file keeps one code for all lines unless it is mixed.
  enum class Code { kGbk, kUtf8, kUtf16Le };
  enum class Kind { kOther, kBlank, kSection, kEntry };
  struct Line {
    Line(std::string bytes, Code lineCode) : raw(std::move(bytes)), code(lineCode) {}
    std::string raw;  // the bytes, line break included
    Code code;
    Kind kind = Kind::kOther;
    std::u16string name;    // of a section or an entry's key
    std::u16string value;   // of an entry, as read
    std::size_t valueAt{};  // where the value starts in the decoded line, for a rewrite
    std::u16string text;    // decoded, without the line break
  };

  void Split(std::string_view body);
  void Classify(std::string_view body);
  static void Read(Line& line);
  std::string Encoded(Code code, std::u16string_view text) const;
  // The position of the first line of the key in the section, and of the section's first
  // header; either may be missing.
  std::optional<std::size_t> FindEntry(const std::u16string& section,
                                       const std::u16string& key) const;
  std::optional<std::size_t> FindSection(const std::u16string& section) const;
  std::size_t EndOfSection(std::size_t header) const;
  static std::string BreakOf(const Line& line);
  void EndWithBreak(std::size_t line);
  void InsertLine(std::size_t at, Code code, std::u16string_view text);

  TextEncoding encoding_ = TextEncoding::kGbk;
  std::string bom_;
  // The code of lines added outside any section, and of a new file: the file's encoding.
  Code mainCode_ = Code::kGbk;
  std::vector<Line> lines_;
  std::vector<std::size_t> utf8Lines_, gbkLines_;
  bool mixed_ = false;
  // The line break added lines get: the file's first, or CR LF.
  std::u16string break_ = u"\r\n";
};

}  // namespace kestrave
