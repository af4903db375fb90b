/*
 * Turns the facts about one received file into a line of CSV text. Each GBK field is converted to
 * UTF-8, quoted by CsvCell and joined on by AddCell. The head line is built the same way, so the
 * order of cells in RecordLine has to match the column names in RecordFileHead.
 */
#include "transfer/file_record.h"

#include "hostapi/utf8.h"
#include "json/platform.h"

namespace kestrave {
namespace {

void AddCell(std::string& line, std::string_view gbk) {
  // An empty `line` means no cell yet: even an empty text adds two quotes, so no comma is lost
  // after it.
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
  // The text =1" comes out as "'=1""" once the closing quote is added.
  for (const char c : utf8) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

std::string RecordFileHead() {
  // Kept out of AddCell, which would convert these bytes as GBK and quote them.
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
