#include "settings/ini_text.h"

#include <algorithm>

#include "hostapi/text.h"
#include "hostapi/utf8.h"
#include "json/platform.h"

namespace kestrave {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
// A value longer than this many bytes is cut, as the profile read's buffer cuts it.
constexpr std::size_t kLongestValue = 10239;

bool IsBlankUnit(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlankUnit(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankUnit(text.back())) text.remove_suffix(1);
  return text;
}

// A name of a section or key given as GBK, as the file's lines are compared with it.
std::u16string Name(std::string_view gbk) {
  return std::u16string(Trimmed(json::platform::GbkToUtf16(gbk)));
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  return json::platform::CompareTextNoCase(a.c_str(), b.c_str()) == 0;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether bytes without a byte-order mark are UTF-8: well-formed and holding a character of
// three or four bytes, as every Chinese character takes. Well-formed UTF-8 of two-byte
// characters alone is always readable as GBK too, and most often is GBK: "通知群" in GBK reads
// as three Greek and Latin letters in UTF-8.
bool HoldsLongUtf8Character(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0xE0) return true;
  }
  return false;
}

bool ReadsAsUtf8(std::string_view bytes) {
  return IsWellFormedUtf8(bytes) && HoldsLongUtf8Character(bytes);
}

// The text of a value without line breaks, which would end its line and start another.
std::string OnOneLine(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

// The GBK text cut to `limit` bytes without splitting a character.
std::string CutToLimit(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = 0;
  while (end < limit) {
    const std::size_t next = end + GbkCharLength(text, end);
    if (next > limit) break;
    end = next;
  }
  text.resize(end);
  return text;
}

}  // namespace

std::string_view EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kUtf8WithBom:
      return "UTF-8（带BOM）";
    case TextEncoding::kUtf16Le:
      return "UTF-16 LE";
    case TextEncoding::kGbk:
      break;
  }
  return "GBK";
}

IniText::IniText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) {
    encoding_ = TextEncoding::kUtf8WithBom;
    bom_ = kUtf8Bom;
  } else if (bytes.starts_with(kUtf16LeBom)) {
    encoding_ = TextEncoding::kUtf16Le;
    bom_ = kUtf16LeBom;
  }
  Split(bytes.substr(bom_.size()));
  Classify(bytes.substr(bom_.size()));
  for (Line& line : lines_) Read(line);
  for (const Line& line : lines_) {
    const std::string lineBreak = BreakOf(line);
    if (lineBreak.empty()) continue;
    break_ = lineBreak.size() == 2 * (line.code == Code::kUtf16Le ? 2 : 1) ? u"\r\n" : u"\n";
    break;
  }
}

// Lines end after each line feed: a byte 0x0A, which no GBK or UTF-8 character holds, or the
// unit 0x000A in UTF-16.
void IniText::Split(std::string_view body) {
  const bool wide = encoding_ == TextEncoding::kUtf16Le;
  const Code code = wide ? Code::kUtf16Le : Code::kGbk;
  mainCode_ = code;
  std::size_t start = 0;
  for (std::size_t i = 0; i < body.size(); i += wide ? 2 : 1) {
    const bool lineFeed = body[i] == '\n' && (!wide || (i + 1 < body.size() && body[i + 1] == 0));
    if (!lineFeed) continue;
    const std::size_t end = i + (wide ? 2 : 1);
    lines_.emplace_back(std::string(body.substr(start, end - start)), code);
    start = end;
  }
  if (start < body.size()) lines_.emplace_back(std::string(body.substr(start)), code);
}

// Gives each line of a byte file its code. A file that is well-formed UTF-8 reads as UTF-8,
// one that is not reads as GBK; when only some of its lines are UTF-8, each line is read in its
// own encoding and the lines of each kind are noted.
void IniText::Classify(std::string_view body) {
  if (encoding_ == TextEncoding::kUtf16Le) {
    mainCode_ = Code::kUtf16Le;
    return;
  }
  const bool bom = encoding_ == TextEncoding::kUtf8WithBom;
  const bool wellFormed = IsWellFormedUtf8(body);
  if (!bom && wellFormed && HoldsLongUtf8Character(body)) encoding_ = TextEncoding::kUtf8;
  if (encoding_ != TextEncoding::kGbk && wellFormed) {
    mainCode_ = Code::kUtf8;
    for (Line& line : lines_) line.code = Code::kUtf8;
    return;
  }
  // Lines of both kinds (behind a UTF-8 byte-order mark too, when an editor added lines in
  // GBK): each line is taken by the rule for a whole file.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& raw = lines_[i].raw;
    if (!IsAscii(raw)) (ReadsAsUtf8(raw) ? utf8Lines_ : gbkLines_).push_back(i + 1);
  }
  if (!bom && utf8Lines_.empty()) {
    gbkLines_.clear();
    return;
  }
  mixed_ = true;
  // A mixed file counts as written in the encoding of its first line beyond ASCII.
  const bool utf8 = bom || gbkLines_.empty() || utf8Lines_.front() < gbkLines_.front();
  if (!bom) encoding_ = utf8 ? TextEncoding::kUtf8 : TextEncoding::kGbk;
  mainCode_ = utf8 ? Code::kUtf8 : Code::kGbk;
  for (Line& line : lines_) line.code = mainCode_;
  for (const std::size_t n : utf8Lines_) lines_[n - 1].code = Code::kUtf8;
  for (const std::size_t n : gbkLines_) lines_[n - 1].code = Code::kGbk;
}

void IniText::Read(Line& line) {
  std::string_view raw = line.raw;
  switch (line.code) {
    case Code::kUtf16Le:
      line.text.resize(raw.size() / 2);
      for (std::size_t i = 0; i < line.text.size(); ++i) {
        line.text[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                             static_cast<unsigned char>(raw[2 * i + 1]) << 8);
      }
      break;
    case Code::kUtf8:
      line.text = Utf8ToUtf16(raw);
      break;
    case Code::kGbk:
      line.text = json::platform::GbkToUtf16(raw);
      break;
  }
  while (!line.text.empty() && (line.text.back() == u'\n' || line.text.back() == u'\r'))
    line.text.pop_back();
  const std::u16string_view text = Trimmed(line.text);
  if (text.empty()) {
    line.kind = Kind::kBlank;
  } else if (text.front() == u';') {
    line.kind = Kind::kOther;
  } else if (text.front() == u'[') {
    line.kind = Kind::kSection;
    line.name = Trimmed(text.substr(1, text.find(u']') - 1));
  } else if (const std::size_t equals = line.text.find(u'='); equals != line.text.npos) {
    line.kind = Kind::kEntry;
    line.name = Trimmed(std::u16string_view(line.text).substr(0, equals));
    line.valueAt = equals + 1;
    std::u16string_view value = Trimmed(std::u16string_view(line.text).substr(equals + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    line.value = value;
  }
}

std::optional<std::size_t> IniText::FindSection(const std::u16string& section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && SameName(lines_[i].name, section)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> IniText::FindEntry(const std::u16string& section,
                                              const std::u16string& key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kSection) inSection = SameName(line.name, section);
    if (inSection && line.kind == Kind::kEntry && SameName(line.name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> at = FindEntry(Name(section), Name(key));
  if (!at) return std::nullopt;
  return CutToLimit(json::platform::Utf16ToGbk(lines_[*at].value), kLongestValue);
}

std::vector<std::string> IniText::RepeatedKeys(std::string_view section) const {
  const std::u16string name = Name(section);
  std::vector<std::string> repeated;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kSection) inSection = SameName(line.name, name);
    if (!inSection || line.kind != Kind::kEntry) continue;
    const std::optional<std::size_t> first = FindEntry(name, line.name);
    if (first == i) continue;
    const std::string key = json::platform::Utf16ToGbk(lines_[*first].name);
    if (std::find(repeated.begin(), repeated.end(), key) == repeated.end()) repeated.push_back(key);
  }
  return repeated;
}

std::string IniText::Encoded(Code code, std::u16string_view text) const {
  switch (code) {
    case Code::kUtf16Le: {
      std::string bytes;
      for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
      return bytes;
    }
    case Code::kUtf8:
      return Utf16ToUtf8(text);
    case Code::kGbk:
      break;
  }
  return json::platform::Utf16ToGbk(text);
}

// The line after the section's last line that is not blank, so an added key joins its section
// before the blank lines that part it from the next one.
std::size_t IniText::EndOfSection(std::size_t header) const {
  std::size_t end = header + 1;
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
    if (lines_[i].kind != Kind::kBlank) end = i + 1;
  }
  return end;
}

// The line break that ends the line's bytes; none for a last line without one.
std::string IniText::BreakOf(const Line& line) {
  const std::size_t unit = line.code == Code::kUtf16Le ? 2 : 1;
  std::string_view raw = line.raw;
  if (raw.size() < unit || raw[raw.size() - unit] != '\n') return {};
  const bool cr = raw.size() >= 2 * unit && raw[raw.size() - 2 * unit] == '\r';
  return std::string(raw.substr(raw.size() - (cr ? 2 : 1) * unit));
}

// A last line without a line break gets one before a line is added after it.
void IniText::EndWithBreak(std::size_t line) {
  Line& l = lines_[line];
  if (BreakOf(l).empty()) l.raw += Encoded(l.code, break_);
}

void IniText::InsertLine(std::size_t at, Code code, std::u16string_view text) {
  if (at > 0) EndWithBreak(at - 1);
  Line line(Encoded(code, std::u16string(text) + break_), code);
  Read(line);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::u16string sectionName = Name(section);
  const std::u16string keyName = Name(OnOneLine(key));
  const std::u16string newValue = json::platform::GbkToUtf16(OnOneLine(value));
  if (const std::optional<std::size_t> at = FindEntry(sectionName, keyName)) {
    Line& line = lines_[*at];
    // The key as written and the blanks after "=" stay; so does the line's own line break.
    std::size_t keep = line.valueAt;
    while (keep < line.text.size() && IsBlankUnit(line.text[keep])) ++keep;
    std::string raw = Encoded(line.code, line.text.substr(0, keep) + newValue) + BreakOf(line);
    line = Line(std::move(raw), line.code);
    Read(line);
    return;
  }
  const std::u16string entry = keyName + u"=" + newValue;
  if (const std::optional<std::size_t> header = FindSection(sectionName)) {
    InsertLine(EndOfSection(*header), lines_[*header].code, entry);
    return;
  }
  // A new section is parted from the text before it by a blank line.
  if (!lines_.empty()) InsertLine(lines_.size(), mainCode_, u"");
  InsertLine(lines_.size(), mainCode_, u"[" + sectionName + u"]");
  InsertLine(lines_.size(), mainCode_, entry);
}

std::string IniText::Bytes() const {
  std::string bytes = bom_;
  for (const Line& line : lines_) bytes += line.raw;
  return bytes;
}

}  // namespace kestrave
