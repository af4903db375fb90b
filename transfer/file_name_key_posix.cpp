#include <locale.h>

#include <cwctype>

#include "transfer/file_name_key.h"

namespace kestrave {

void UpperCaseUnits(std::u16string& text) {
  // Unicode upper case whatever locale the process runs in; made once, kept for the run.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  for (char16_t& unit : text) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wint_t upper = unicode ? towupper_l(unit, unicode) : std::towupper(unit);
    if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
  }
}

}  // namespace kestrave
