// The record file as the tests read it: cells of its lines, and the GBK texts they hold.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kestrave::testing {

// A record file read as RFC 4180 has it: cells of each line, quotes undone.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool& wellFormed) {
  std::vector<std::vector<std::string>> lines(1);
  std::string cell;
  bool quoted = false, opened = false;
  wellFormed = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      wellFormed = wellFormed && !opened;
      quoted = opened = true;
    } else if (c == ',' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      lines.back().push_back(std::move(cell));
      cell.clear();
      opened = false;
      if (c == '\r') {
        ++i;
        lines.emplace_back();
      }
    } else {
      wellFormed = false;
    }
  }
  wellFormed = wellFormed && !quoted && lines.back().empty() && cell.empty();
  lines.pop_back();
  return lines;
}

inline std::string Utf8(const std::string& gbk) {
  const int units =
      MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), units);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace kestrave::testing
