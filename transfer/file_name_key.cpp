/*
 * Widens the name to UTF-16 before upper-casing it, so a GBK trail byte never passes for a letter.
 */
#include "transfer/file_name_key.h"

#include "json/platform.h"

namespace kestrave {

std::u16string FileNameKey(std::string_view name) {
  std::u16string key = json::platform::GbkToUtf16(name);
  UpperCaseUnits(key);
  return key;
}

}  // namespace kestrave
