// Text conversions of the host simulator: the plug-in speaks GBK, scenario files and the
// terminal UTF-8, Windows file names UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kestrave::hostsim {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
std::wstring GbkToWide(std::string_view gbk);
std::string WideToGbk(std::wstring_view wide);

// Line breaks (CR LF, CR or LF) shown as " / ", so that a text stays on one line.
std::string OneLine(std::string_view text);

// `value` with one decimal: "312.4".
std::string OneDecimal(double value);

// The parts (texts or characters) joined into one text.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out += ... += parts);
  return out;
}

}  // namespace kestrave::hostsim
