#include "transfer/record_backlog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kestrave {
namespace {

// Records in memory that can be made unwritable.
struct Records {
  std::map<std::string, std::string> bytes;
  std::map<std::string, bool> blocked;
  RecordBacklog::Append Appender() {
    return [this](const std::string& path, const std::string& rows) {
      if (blocked[path]) return false;
      bytes[path] += rows;
      return true;
    };
  }
};

using Lines = std::vector<std::string>;

TEST(RecordBacklog, RowsWaitInOrderAndLandWithTheNextWrite) {
  Records records;
  RecordBacklog backlog(records.Appender());
  EXPECT_EQ(backlog.Add("a.csv", "1\n"), Lines{});
  records.blocked["a.csv"] = true;
  EXPECT_EQ(backlog.Add("a.csv", "2\n"),
            Lines{"文件记录写入失败：a.csv（之后的记录先留在内存里，能写入时补上）"});
  EXPECT_EQ(backlog.Add("a.csv", "3\n"), Lines{});
  // Another record is not held up.
  EXPECT_EQ(backlog.Add("b.csv", "x\n"), Lines{});
  records.blocked["a.csv"] = false;
  EXPECT_EQ(backlog.Add("a.csv", "4\n"),
            Lines{"文件记录已恢复写入：a.csv，补上了之前没能写入的 2 行"});
  EXPECT_EQ(records.bytes["a.csv"], "1\n2\n3\n4\n");
  EXPECT_EQ(records.bytes["b.csv"], "x\n");
  // Writable again: a later failure is told again.
  records.blocked["a.csv"] = true;
  EXPECT_EQ(backlog.Add("a.csv", "5\n").size(), 1u);
}

TEST(RecordBacklog, RowsBeyondTheBoundAreLostAndCounted) {
  Records records;
  RecordBacklog backlog(records.Appender(), 3);
  records.blocked["a.csv"] = true;
  for (int i = 1; i <= 5; ++i) backlog.Add("a.csv", std::to_string(i) + "\n");
  records.blocked["a.csv"] = false;
  EXPECT_EQ(backlog.Add("a.csv", "6\n"),
            (Lines{"文件记录已恢复写入：a.csv，补上了之前没能写入的 3 行",
                   "文件记录有 2 行没能写入，已丢失：a.csv"}));
  EXPECT_EQ(records.bytes["a.csv"], "1\n2\n3\n6\n");
  // The room is free again.
  records.blocked["a.csv"] = true;
  for (int i = 7; i <= 9; ++i) backlog.Add("a.csv", std::to_string(i) + "\n");
  records.blocked["a.csv"] = false;
  EXPECT_EQ(backlog.Finish(), Lines{"文件记录已恢复写入：a.csv，补上了之前没能写入的 3 行"});
  EXPECT_EQ(records.bytes["a.csv"], "1\n2\n3\n6\n7\n8\n9\n");
}

TEST(RecordBacklog, FinishTriesOnceMoreThenCountsTheRowsLost) {
  Records records;
  RecordBacklog backlog(records.Appender(), 2);
  records.blocked["a.csv"] = true;
  for (int i = 1; i <= 3; ++i) backlog.Add("a.csv", "r\n");
  EXPECT_EQ(backlog.Finish(), Lines{"文件记录有 3 行没能写入，已丢失：a.csv"});
  EXPECT_EQ(backlog.Finish(), Lines{});
  // Nothing is kept after the end: the next row is the first again.
  records.blocked["a.csv"] = false;
  EXPECT_EQ(backlog.Add("a.csv", "n\n"), Lines{});
  EXPECT_EQ(records.bytes["a.csv"], "n\n");
}

}  // namespace
}  // namespace kestrave
