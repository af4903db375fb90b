#include "transfer/record_backlog.h"

namespace kestrave {
namespace {

std::string Count(std::size_t rows) { return std::to_string(rows) + " 行"; }

std::string LostLine(const std::string& path, std::size_t lost) {
  return "文件记录有 " + Count(lost) + "没能写入，已丢失：" + path;
}

}  // namespace

// Appends the kept rows and `row`; on success the record is writable again and says so.
bool RecordBacklog::Flush(const std::string& path, Kept& kept, const std::string& row,
                          std::vector<std::string>& lines) {
  if (!append_(path, kept.rows + row)) return false;
  lines.push_back("文件记录已恢复写入：" + path + "，补上了之前没能写入的 " + Count(kept.count));
  if (kept.lost > 0) lines.push_back(LostLine(path, kept.lost));
  keptRows_ -= kept.count;
  return true;
}

std::vector<std::string> RecordBacklog::Add(const std::string& path, const std::string& row) {
  std::vector<std::string> lines;
  const std::lock_guard lock(mutex_);
  const auto found = unwritable_.find(path);
  if (found == unwritable_.end()) {
    if (append_(path, row)) return lines;
    lines.push_back("文件记录写入失败：" + path + "（之后的记录先留在内存里，能写入时补上）");
  } else if (Flush(path, found->second, row, lines)) {
    unwritable_.erase(found);
    return lines;
  }
  Kept& kept = unwritable_[path];
  if (keptRows_ < mostRows_) {
    kept.rows += row;
    ++kept.count;
    ++keptRows_;
  } else {
    ++kept.lost;
  }
  return lines;
}

std::vector<std::string> RecordBacklog::Finish() {
  std::vector<std::string> lines;
  const std::lock_guard lock(mutex_);
  for (auto& [path, kept] : unwritable_) {
    if (kept.count > 0 && Flush(path, kept, {}, lines)) continue;
    lines.push_back(LostLine(path, kept.count + kept.lost));
  }
  unwritable_.clear();
  keptRows_ = 0;
  return lines;
}

}  // namespace kestrave
