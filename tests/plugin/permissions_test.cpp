// Permissions by name: every constant made from a row of operations.def stands for the index of
// that row's API name in the host's permission list, and requests by name write what requests
// by index write.
#include "plugin/permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "plugin/plugin_info.h"

namespace kestrave {
namespace {

struct RowPermission {
  const char* method;
  std::string_view apiName;
  std::int32_t index;  // 0: the row's constant is no permission
};

template <class T>
constexpr std::int32_t IndexOf(T constant) {
  if constexpr (std::is_same_v<T, Permission>)
    return constant.index;
  else
    return 0;
}

const RowPermission kRows[] = {
#define KESTRAVE_HOST_OP(Family, Method, Name, ...) {#Method, Name, IndexOf(permission::Method)},
#define KESTRAVE_KIT_OP KESTRAVE_HOST_OP
#include "hostapi/operations.def"
};

TEST(Permissions, EachRowsConstantIsTheIndexOfItsApiName) {
  std::set<std::string_view> named;
  for (const RowPermission& row : kRows) {
    if (row.index == 0) {
      // Such a row's name is really missing from the list.
      for (const char* listed : PermissionNames()) EXPECT_NE(row.apiName, listed) << row.method;
      continue;
    }
    ASSERT_GE(row.index, 1) << row.method;
    ASSERT_LE(row.index, kPermissionCount) << row.method;
    EXPECT_EQ(PermissionNames()[row.index - 1], row.apiName) << row.method;
    named.insert(row.apiName);
  }
  // Only the list's one operation without a wrapper is left to ask for by its API name.
  std::vector<std::string_view> unnamed;
  for (const char* listed : PermissionNames())
    if (!named.contains(listed)) unnamed.push_back(listed);
  EXPECT_EQ(unnamed, std::vector<std::string_view>{"领取红包"});
  static_assert(permission::Named("领取红包").index == 144);
  static_assert(permission::Named("上传QQ封面").index == kPermissionCount);
}

TEST(Permissions, RequestsByNameWriteWhatRequestsByIndexWrite) {
  PluginInfo byIndex, byName;
  const std::int32_t indexes[] = {2, 3, 103};
  byIndex.RequestPermission(1, "one");
  byIndex.RequestPermissions(indexes, "three");
  byName.RequestPermission(permission::Log, "one");
  byName.RequestPermissions({permission::SendFriendMessage, permission::SendGroupMessage,
                             permission::Named("取群文件下载地址")},
                            "three");
  EXPECT_EQ(byName.BuildJson(), byIndex.BuildJson());
  EXPECT_NE(byName.BuildJson().find(R"("取群文件下载地址":{"desc":"three"})"), std::string::npos);
}

}  // namespace
}  // namespace kestrave
