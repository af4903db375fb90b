// HostApi: the facade through which the plug-in calls the host. It keeps the plug-in key and
// the API table, finds an operation's address by name at every call, and calls it with the key
// followed by the wrapper's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "hostapi/host_args.h"
#include "hostapi/host_call.h"

namespace kestrave {

class HostApi {
 public:
  HostApi() = default;

  // A second facade with its own copies of key and table.
  HostApi Clone() const { return *this; }

  // Replaces key and table by copies (null counts as empty).
  void SetKeyAndTable(const char* key, const char* table);

  // The address of the named operation in the API table, or 0.
  std::uint32_t LookupOperation(std::string_view name) const;

  const std::string& pluginKey() const { return pluginKey_; }
  const std::string& apiTable() const { return apiTable_; }

  // One wrapper per host operation. Arguments follow the row's kinds; optional ones may be
  // left out from the end.
#define KESTRAVE_HOST_OP(Method, Name, Result, ...)                              \
  template <class... A>                                                          \
  Result Method(A&&... a) const {                                                \
    using namespace kind;                                                        \
    return Call<Result __VA_OPT__(, ) __VA_ARGS__>(Name, std::forward<A>(a)...); \
  }
#include "hostapi/operations.def"
#undef KESTRAVE_HOST_OP

  // Calls the named operation with the given kinds, for operations the catalogue lacks:
  // api.Call<std::int64_t, kind::I64, kind::F64>("name", 1, 2.0).
  template <class Result, class... Kinds, class... A>
  Result Call(std::string_view name, A&&... a) const;

 private:
  std::string pluginKey_;
  std::string apiTable_;
};

namespace detail {

template <class... Kinds>
constexpr std::size_t RequiredArgCount() {
  std::size_t required = 0, index = 0;
  ((++index, required = Kinds::kOptional ? required : index), ...);
  return required;
}

template <class Result>
Result ConvertResult(std::uint64_t raw) {
  if constexpr (std::is_void_v<Result>) {
    return;
  } else if constexpr (std::is_same_v<Result, std::string>) {
    const auto* text =
        reinterpret_cast<const char*>(static_cast<std::uintptr_t>(raw & 0xFFFFFFFFu));
    return text ? std::string(text) : std::string();
  } else if constexpr (std::is_same_v<Result, bool>) {
    return static_cast<std::uint32_t>(raw) != 0;
  } else if constexpr (std::is_same_v<Result, std::int64_t>) {
    return static_cast<std::int64_t>(raw);
  } else {
    return static_cast<Result>(static_cast<std::uint32_t>(raw));
  }
}

template <class Kind, std::size_t I, class Args, class Temps>
void PlaceArg(ArgWords& words, Args& args, Temps& temps) {
  if constexpr (I < std::tuple_size_v<Args>) {
    Kind::Put(words, std::get<I>(args));
  } else {
    Kind::PutDefault(words, std::get<I>(temps));
  }
}

}  // namespace detail

template <class Result, class... Kinds, class... A>
Result HostApi::Call(std::string_view name, A&&... a) const {
  static_assert(sizeof...(A) <= sizeof...(Kinds), "too many arguments for this host operation");
  static_assert(sizeof...(A) >= detail::RequiredArgCount<Kinds...>(),
                "a required argument of this host operation is missing");
  const std::uint32_t address = LookupOperation(name);
  if (address == 0) return Result();
  auto args = std::forward_as_tuple(std::forward<A>(a)...);
  std::tuple<typename Kinds::Temp...> temps{};
  ArgWords words;
  words.PutAddress(pluginKey_.c_str());
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (detail::PlaceArg<Kinds, I>(words, args, temps), ...);
  }
  (std::index_sequence_for<Kinds...>{});
  const std::uint64_t raw = KestraveCallHost(address, words.word, words.count);
  [&]<std::size_t... I>(std::index_sequence<I...>) { (Kinds::Release(std::get<I>(temps)), ...); }
  (std::index_sequence_for<Kinds...>{});
  return detail::ConvertResult<Result>(raw);
}

}  // namespace kestrave
