// The record of received files: one line per file in "文件记录.csv" in the directory, for a
// spreadsheet to open. UTF-8 with a byte-order mark, every cell quoted as RFC 4180 has it, and
// a cell that a spreadsheet would take for a formula kept as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrave {

inline constexpr std::string_view kRecordFileName = "文件记录.csv";

// What happened to one received file. Texts are GBK.
struct RecordEntry {
  std::string time;  // local time of arrival, "yyyy-MM-dd HH:mm:ss"
  bool group = false;
  std::int64_t groupNumber = 0;  // not written for a private chat
  std::int64_t sender = 0;
  std::string name;        // as the message gives it
  std::string storedPath;  // the path the host was asked to write, or empty
  std::string size;        // as the message gives it
  std::string url;
  std::string outcome;  // stored, not stored and why, filtered and why
};

// What a new record file starts with: the byte-order mark and the line of column names.
std::string RecordFileHead();

// One line of the record, UTF-8, ending in CR LF.
std::string RecordLine(const RecordEntry& entry);

// A cell of a line: `utf8` quoted, inner quotes doubled; a cell starting with "=", "+", "-",
// "@", a tab or a carriage return gets a leading "'" inside the quotes.
std::string CsvCell(std::string_view utf8);

// GBK text in UTF-8; bytes that are no GBK character come out as the converter reads them.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace kestrave
