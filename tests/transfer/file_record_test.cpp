#include "transfer/file_record.h"

#include <gtest/gtest.h>

namespace kestrave {
namespace {

TEST(CsvCell, QuotesEveryCellAndKeepsFormulasText) {
  // Only a leading =, +, -, @, tab or carriage return gets the apostrophe, because a spreadsheet
  // could evaluate such a cell; "a=b" stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"", "\"\""},
      {"plain.txt", "\"plain.txt\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"=cmd|' /C calc'!A0.txt", "\"'=cmd|' /C calc'!A0.txt\""},
      {"+1", "\"'+1\""},
      {"-2", "\"'-2\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"a=b", "\"a=b\""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(CsvCell(text), cell) << text;
}

TEST(RecordLine, NineCellsInUtf8) {
  RecordEntry entry;
  entry.time = "2026-12-31 23:59:59";
  entry.group = true;
  entry.groupNumber = 123456;
  entry.sender = 30003;
  entry.name = "合影.png";
  entry.storedPath = "D:\\收到\\群123456\\合影.png";
  entry.size = "913";
  entry.url = "http://h/p?a=1,2";
  entry.outcome = "已保存：913 字节";
  // The literals are GBK; every byte that is not ASCII must come out as UTF-8.
  EXPECT_EQ(RecordLine(entry),
            GbkToUtf8("\"2026-12-31 23:59:59\",\"群聊\",\"123456\",\"30003\",\"合影.png\","
                      "\"D:\\收到\\群123456\\合影.png\",\"913\",\"http://h/p?a=1,2\",\"已保存：913 "
                      "字节\"\r\n"));
  entry.group = false;
  entry.storedPath.clear();
  EXPECT_TRUE(
      RecordLine(entry).starts_with(GbkToUtf8("\"2026-12-31 23:59:59\",\"私聊\",\"\",\"30003\",")));
  EXPECT_TRUE(RecordFileHead().starts_with("\xEF\xBB\xBF" + GbkToUtf8("\"时间\",\"会话\"")));
}

TEST(RecordLine, GbkTextsBecomeUtf8) {
  EXPECT_EQ(GbkToUtf8("合影"), "\xE5\x90\x88\xE5\xBD\xB1");
  EXPECT_EQ(GbkToUtf8("a\xA3\xAC"), "a\xEF\xBC\x8C");
}

}  // namespace
}  // namespace kestrave
