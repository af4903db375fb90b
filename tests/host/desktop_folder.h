// The desktop folder as the system names it to this test process, for the expected paths of
// the directory setting's default.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <string>

namespace kestrave::testing {

// GBK, ending in a backslash; the empty text when the system names none.
inline std::string SystemDesktopFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path))) return {};
  char gbk[MAX_PATH * 2] = {};
  WideCharToMultiByte(936, 0, path, -1, gbk, sizeof gbk, nullptr, nullptr);
  return std::string(gbk) + "\\";
}

}  // namespace kestrave::testing
