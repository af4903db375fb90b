// Permissions by name. The host's permission list names host operations by their API names;
// a plug-in asks for one through the constant of its operation's row in operations.def,
// kestrave::permission::SendFriendMessage, or by the API name checked when the program is
// compiled, kestrave::permission::Named("发送好友消息"). Either stands for the index the host
// knows it by, so the registration text is the one the index gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hostapi/host_args.h"

namespace kestrave {

inline constexpr int kPermissionCount = 372;

// The host operations a plug-in can ask permission for, index 1 first.
inline constexpr const char* kPermissionList[] = {
#include "plugin/permission_names.inc"
};
static_assert(std::size(kPermissionList) == kPermissionCount);

// One entry of the host's permission list: its index, 1 to 372.
struct Permission {
  std::int32_t index;
};

namespace detail {

// The index of `apiName` in the permission list, or 0.
constexpr std::int32_t PermissionIndexOf(std::string_view apiName) {
  for (std::size_t i = 0; i < std::size(kPermissionList); ++i)
    if (std::string_view(kPermissionList[i]) == apiName) return static_cast<std::int32_t>(i + 1);
  return 0;
}

// Called only where an API name is not in the permission list, which stops the compilation.
inline void ApiNameIsNotInThePermissionList() {}

}  // namespace detail

// The constant of an operation that the permission list lacks, so that it cannot be requested:
// using it as a Permission stops the compilation.
struct NotAPermission {
  template <class T = void>
  constexpr operator Permission() const {  // NOLINT: implicit so that the error names the cause
    static_assert(detail::kAlwaysFalse<T>,
                  "kestrave: this host operation is not in the host's permission list, so no "
                  "permission can be asked for it");
    return {0};
  }
};

namespace detail {
template <kind::FixedText Name>
constexpr auto PermissionFor() {
  constexpr std::int32_t index = PermissionIndexOf(Name.chars);
  if constexpr (index > 0)
    return Permission{index};
  else
    return NotAPermission{};
}
}  // namespace detail

namespace permission {

// The permission of the operation named `apiName` (GBK, as in the API table); a name that the
// list lacks stops the compilation.
consteval Permission Named(std::string_view apiName) {
  const std::int32_t index = detail::PermissionIndexOf(apiName);
  if (index == 0) detail::ApiNameIsNotInThePermissionList();
  return Permission{index};
}

// One constant per row of operations.def: the permission of that host operation.
#define KESTRAVE_HOST_OP(Family, Method, Name, ...) \
  inline constexpr auto Method = detail::PermissionFor<Name>();
#define KESTRAVE_KIT_OP KESTRAVE_HOST_OP
#include "hostapi/operations.def"

}  // namespace permission
}  // namespace kestrave
