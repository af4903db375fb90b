// Names as the file system compares them. Windows' file systems ignore the case of every
// letter, not only of ASCII: "Α.txt" and "α.txt", or "Ａ.txt" and "ａ.txt", name one file.
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// The GBK name in the form two names are compared in: its UTF-16 form with every unit in the
// system's upper case. Two names are one file when their keys are equal.
std::u16string FileNameKey(std::string_view name);

// Each UTF-16 unit of `text` in upper case, one unit for one: on Windows by the system's
// invariant upper-casing (as the file system does), elsewhere by the C library's Unicode
// upper-casing. Surrogates stay.
void UpperCaseUnits(std::u16string& text);

}  // namespace kestrave
