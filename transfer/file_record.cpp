#include "transfer/file_record.h"

#include "json/platform.h"

namespace kestrave {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (IsHigh(units[i]) || IsLow(units[i])) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

void AddCell(std::string& line, std::string_view gbk) {
  if (!line.empty()) line += ',';
  line += CsvCell(GbkToUtf8(gbk));
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Utf16ToUtf8(json::platform::GbkToUtf16(gbk)); }

std::string CsvCell(std::string_view utf8) {
  std::string cell = "\"";
  if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos) {
    cell += '\'';
  }
  for (const char c : utf8) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

std::string RecordFileHead() {
  std::string head = "\xEF\xBB\xBF";
  std::string columns;
  for (const std::string_view name :
       {"时间", "会话", "群号", "发送者", "文件名", "保存路径", "大小", "下载链接", "结果"}) {
    AddCell(columns, name);
  }
  return head + columns + "\r\n";
}

std::string RecordLine(const RecordEntry& e) {
  std::string line;
  AddCell(line, e.time);
  AddCell(line, e.group ? "群聊" : "私聊");
  AddCell(line, e.group ? std::to_string(e.groupNumber) : "");
  AddCell(line, std::to_string(e.sender));
  AddCell(line, e.name);
  AddCell(line, e.storedPath);
  AddCell(line, e.size);
  AddCell(line, e.url);
  AddCell(line, e.outcome);
  return line + "\r\n";
}

}  // namespace kestrave
