/*
 * Stores the host's key and API table and looks up operations by name; both copies are made before
 * either swap, so a failed allocation changes neither.
 */
#include "hostapi/host_api.h"

#include "hostapi/lookup.h"

namespace kestrave {

void HostApi::SetKeyAndTable(const char* key, const char* table) {
  std::string newKey = key ? key : "";
  std::string newTable = table ? table : "";
  pluginKey_.swap(newKey);
  apiTable_.swap(newTable);
}

std::uint32_t HostApi::LookupOperation(std::string_view name) const {
  return LookupAddress(apiTable_, name);
}

}  // namespace kestrave
