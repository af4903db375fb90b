// Metadata of every host operation the facade wraps, expanded from operations.def: the API
// name, the wrapper's name and its argument kinds, for logging and tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrave {

struct HostOperationInfo {
  std::string_view apiName;
  std::string_view method;
  std::string_view kinds;
};

inline constexpr HostOperationInfo kHostOperations[] = {
#define KESTRAVE_HOST_OP(Method, Name, Result, ...) {Name, #Method, #__VA_ARGS__},
#include "hostapi/operations.def"
#undef KESTRAVE_HOST_OP
};

inline constexpr std::size_t kHostOperationCount = std::size(kHostOperations);

constexpr bool HostOperationNamesUnique() {
  for (std::size_t i = 0; i < kHostOperationCount; ++i)
    for (std::size_t j = i + 1; j < kHostOperationCount; ++j)
      if (kHostOperations[i].apiName == kHostOperations[j].apiName ||
          kHostOperations[i].method == kHostOperations[j].method)
        return false;
  return true;
}
static_assert(HostOperationNamesUnique(), "an operation stands twice in operations.def");

}  // namespace kestrave
