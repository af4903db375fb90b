// Rows of the record that could not be appended when they came. A spreadsheet that has the
// record open holds it shared for reading only, and a record may be locked or read-only for a
// while: its rows are kept in memory, in order, and appended before the next row that can be
// written, so none is lost unless the plug-in stops first or too many wait.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrave {

class RecordBacklog {
 public:
  // Appends `rows` (whole lines) to the record at `path`; false when it cannot be written.
  using Append = std::function<bool(const std::string& path, const std::string& rows)>;

  // The rows kept at the most, of all records together; a row beyond them is lost.
  static constexpr std::size_t kMostRows = 10000;

  explicit RecordBacklog(Append append, std::size_t mostRows = kMostRows)
      : append_(std::move(append)), mostRows_(mostRows) {}

  // Appends `row` to the record at `path`, after the rows kept for it, or keeps it. Calls of
  // all threads are taken one at a time, so rows land in the order of the calls. Returns the
  // log lines for the operator: one when the record becomes unwritable, one when it is
  // written again.
  std::vector<std::string> Add(const std::string& path, const std::string& row);

  // One more try for every record with rows kept, before the plug-in stops; the rows still
  // kept then are lost. Returns the log lines: written again, or how many rows were lost.
  std::vector<std::string> Finish();

 private:
  struct Kept {
    std::string rows;
    std::size_t count = 0;  // rows kept
    std::size_t lost = 0;   // rows dropped since the record became unwritable
  };
  bool Flush(const std::string& path, Kept& kept, const std::string& row,
             std::vector<std::string>& lines);

  const Append append_;
  const std::size_t mostRows_;
  std::mutex mutex_;
  std::map<std::string, Kept> unwritable_;  // by path
  std::size_t keptRows_ = 0;
};

}  // namespace kestrave
