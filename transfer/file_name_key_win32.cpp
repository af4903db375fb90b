#include <windows.h>

#include "transfer/file_name_key.h"

namespace kestrave {

void UpperCaseUnits(std::u16string& text) {
  if (text.empty()) return;
  // The invariant locale's upper case is the one the file system compares names in.
  std::u16string upper(text.size(), u'\0');
  const int length = static_cast<int>(text.size());
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<LPCWSTR>(text.data()),
                   length, reinterpret_cast<LPWSTR>(upper.data()), length) == length) {
    text = std::move(upper);
  }
}

}  // namespace kestrave
