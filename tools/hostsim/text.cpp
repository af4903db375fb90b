#include "tools/hostsim/text.h"

#include <windows.h>

#include <cstdio>

#include "json/platform.h"

namespace kestrave::hostsim {
namespace {

// The first call, without a buffer, only measures, and the second fills. Empty text returns early
// because Windows treats a length of 0 as an error.
std::wstring Widen(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace

// GBK goes through the JSON library's conversion, the one the plug-in itself uses.
std::wstring GbkToWide(std::string_view gbk) {
  const std::u16string wide = json::platform::GbkToUtf16(gbk);
  // Copied unit by unit: wchar_t has 16 bits on Windows, so surrogate pairs stay intact.
  return std::wstring(wide.begin(), wide.end());
}

std::string WideToGbk(std::wstring_view wide) {
  return json::platform::Utf16ToGbk(std::u16string(wide.begin(), wide.end()));
}

std::string GbkToUtf8(std::string_view gbk) { return Narrow(GbkToWide(gbk), CP_UTF8); }

std::string Utf8ToGbk(std::string_view utf8) { return WideToGbk(Widen(utf8, CP_UTF8)); }

std::string OneLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped and its LF writes the separator, so "a\r\nb" gives one " /
    // " and not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' || text[i] == '\n' ? std::string_view(" / ") : text.substr(i, 1);
  }
  return out;
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace kestrave::hostsim
