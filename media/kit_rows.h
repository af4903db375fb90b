// The host side of the kit's operations, taken from their rows in operations.def: each row
// becomes a type whose Call passes the row's kinds to the host operation of the row's name.
#pragma once

#include <string_view>
#include <utility>

#include "hostapi/host_api.h"

namespace kestrave::media::row {

using namespace kestrave::kind;

#define KESTRAVE_KIT_OP(Family, Method, Name, Result, ...)                           \
  struct Method {                                                                    \
    using Type = detail::ResultType<HostResult::Result>;                             \
    template <class... A>                                                            \
    static Type Call(const HostApi& api, A&&... a) {                                 \
      return api.Call<Type __VA_OPT__(, ) __VA_ARGS__>(Name, std::forward<A>(a)...); \
    }                                                                                \
  };
#include "hostapi/operations.def"

}  // namespace kestrave::media::row
