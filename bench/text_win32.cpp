// Code page 936 through the system conversion; its default character is '?'.
#include <windows.h>

#include "text.h"

namespace kestrave::bench {

// Converts with two system calls each way: the first has no output buffer and only reports the
// size needed, the second fills a string of that size. Empty input returns early because the
// system calls reject a length of 0.
std::string Utf16ToGbk(std::u16string_view utf16) {
  if (utf16.empty()) return {};
  const auto* src = reinterpret_cast<const wchar_t*>(utf16.data());
  const int n = static_cast<int>(utf16.size());
  const int size = WideCharToMultiByte(936, 0, src, n, nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(936, 0, src, n, out.data(), size, nullptr, nullptr);
  return out;
}

std::u16string GbkToUtf16(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int n = static_cast<int>(gbk.size());
  const int size = MultiByteToWideChar(936, 0, gbk.data(), n, nullptr, 0);
  std::u16string out(size, u'\0');
  MultiByteToWideChar(936, 0, gbk.data(), n, reinterpret_cast<wchar_t*>(out.data()), size);
  return out;
}

}  // namespace kestrave::bench
