// What the transfer itself writes to the file system: the record of received files (its lines
// are in file_record.h) and the folders files go to.
#pragma once

#include <string>
#include <vector>

namespace kestrave {

// Appends `line` to the record at `path` (a file named kRecordFileName), a new file starting
// with RecordFileHead, its folder made when missing. Appends of the process's threads take one
// lock, and the file is opened for appending only, so every line lands whole at the end, also
// beside another process's. A line that cannot be written is kept in memory and appended with
// the next one that can (RecordBacklog). Returns the log lines for the operator.
std::vector<std::string> AppendRecordLine(const std::string& path, const std::string& line);

// The last try for the lines kept, when the plug-in is disabled; returns the log lines, which
// name the lines lost.
std::vector<std::string> FinishRecords();

// Whether `path` (GBK) names an existing folder.
bool IsFolder(const std::string& path);

// Makes `folder` (a GBK path ending in a backslash) and every missing folder above it; true
// when it is a folder afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace kestrave
