// Conversions used to prepare the benchmark inputs, outside every timed part.
#pragma once

#include <string>
#include <string_view>

#include "hostapi/utf8.h"

namespace kestrave::bench {

// Code page 936. Characters the code page lacks become '?'.
std::string Utf16ToGbk(std::u16string_view utf16);
std::u16string GbkToUtf16(std::string_view gbk);

}  // namespace kestrave::bench
