// What the transfer itself writes to the file system: the record of received files (its lines
// are in file_record.h) and the folders files go to.
#pragma once

#include <string>

namespace kestrave {

// Appends `line` to the file at `path`, a new file starting with RecordFileHead. Appends of the
// process's threads take one lock, and the file is opened for appending only, so every line
// lands whole at the end, also beside another process's. False when it cannot be written.
bool AppendRecordLine(const std::string& path, const std::string& line);

// Whether `path` (GBK) names an existing folder.
bool IsFolder(const std::string& path);

// Makes `folder` (a GBK path ending in a backslash) and every missing folder above it; true
// when it is a folder afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace kestrave
