// HostApi: the facade through which the plug-in calls the host. It keeps the plug-in key and
// the API table, finds an operation's address by name at every call, and calls it with the key
// followed by the wrapper's arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "hostapi/host_args.h"
#include "hostapi/host_call.h"
#include "hostapi/host_records.h"
#include "hostapi/host_words.h"

namespace kestrave {
namespace detail {

template <HostResult R>
struct ResultOf;
template <>
struct ResultOf<HostResult::None> {
  using type = void;
};
template <>
struct ResultOf<HostResult::Text> {
  using type = std::string;
};
template <>
struct ResultOf<HostResult::I32> {
  using type = std::int32_t;
};
template <>
struct ResultOf<HostResult::I64> {
  using type = std::int64_t;
};
template <>
struct ResultOf<HostResult::Bool> {
  using type = bool;
};
template <HostResult R>
using ResultType = typename ResultOf<R>::type;

}  // namespace detail

class TextCodeParser;  // media/text_code_parser.h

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
  // left out from the end, or in between with `kestrave::omit` (or std::nullopt, or an empty
  // std::optional); a nullptr variable counts as left out.
#define KESTRAVE_HOST_OP(Family, Method, Name, Result, ...)                         \
  template <class... A>                                                             \
  detail::ResultType<HostResult::Result> Method(A&&... a) const {                   \
    using namespace kind;                                                           \
    using namespace record;                                                         \
    return Call<detail::ResultType<HostResult::Result> __VA_OPT__(, ) __VA_ARGS__>( \
        Name, std::forward<A>(a)...);                                               \
  }
#include "hostapi/operations.def"

  // The operations that do more than pass their arguments through.
#include "hostapi/kit_methods.inc"

  // Calls the named operation with the given kinds, for operations the catalogue lacks:
  // api.Call<std::int64_t, kind::I64, kind::F64>("name", 1, 2.0).
  template <class Result, class... Kinds, class... A>
  Result Call(std::string_view name, A&&... a) const;

 private:
  std::string pluginKey_;
  std::string apiTable_;
};

namespace detail {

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

// Every caller argument feeds exactly one word of the host's.
template <class... Kinds>
constexpr bool CallerOrderIsPermutation() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(Kinds);
    std::size_t index[n + 1] = {kind::CallerIndexOf<Kinds, I>()...};
    for (std::size_t i = 0; i < n; ++i) {
      if (index[i] >= n) return false;
      for (std::size_t j = i + 1; j < n; ++j)
        if (index[i] == index[j]) return false;
    }
    return true;
  }
  (std::index_sequence_for<Kinds...>{});
}

template <class A>
constexpr bool kIsOmit = std::is_same_v<std::remove_cvref_t<A>, Omit> ||
                         std::is_same_v<std::remove_cvref_t<A>, std::nullopt_t>;

template <class A>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

// What a given argument holds: itself, or the value of an engaged std::optional (null for an
// empty one).
template <class A>
auto* GivenOf(A& arg) {
  if constexpr (kIsOptional<std::remove_cvref_t<A>>)
    return arg ? &*arg : nullptr;
  else
    return &arg;
}

// The caller's argument for the host's word I, or Omit when it was left out.
template <class Kind, std::size_t I, class Args>
decltype(auto) ArgFor(Args& args) {
  constexpr std::size_t c = kind::CallerIndexOf<Kind, I>();
  if constexpr (c < std::tuple_size_v<Args>) {
    return std::get<c>(args);
  } else {
    return (omit);
  }
}

// A given argument of a number or truth-value word is checked as its C++ type would be; true
// when it is accepted.
template <class Kind, class A>
constexpr bool CheckGiven() {
  if constexpr (Kind::kWord == HostWord::Bool)
    return CheckArgValue<bool, A>();
  else if constexpr (Kind::kWord == HostWord::I32 || Kind::kWord == HostWord::I64)
    return CheckArgValue<std::int64_t, A>();
  else
    return true;
}

template <class Kind, std::size_t I, class Args, class Temps>
void PlaceArg(ArgWords& words, Args& args, Temps& temps) {
  auto&& arg = ArgFor<Kind, I>(args);
  if constexpr (kIsOmit<decltype(arg)>) {
    static_assert(Kind::kOptional, "a required argument of this host operation is missing");
    Kind::PutDefault(words, std::get<I>(temps));
  } else {
    static_assert(Kind::kOptional || !kIsOptional<std::remove_cvref_t<decltype(arg)>>,
                  "a required argument may not be a std::optional");
    // A refused argument stops here, so that its message is the first error.
    if constexpr (CheckGiven<Kind, decltype(*GivenOf(arg))>()) {
      if (auto* given = GivenOf(arg))
        Kind::Put(words, *given, std::get<I>(temps));
      else
        Kind::PutDefault(words, std::get<I>(temps));
    }
  }
}

template <class Kind, std::size_t I, class Args, class Temps>
void AfterCall(Args& args, Temps& temps) {
  auto&& arg = ArgFor<Kind, I>(args);
  if constexpr (!kIsOmit<decltype(arg)>)
    if (auto* given = GivenOf(arg)) Kind::After(*given, std::get<I>(temps));
}

template <class Kind, std::size_t I, class Args>
void BeforeCall(Args& args) {
  auto&& arg = ArgFor<Kind, I>(args);
  if constexpr (!kIsOmit<decltype(arg)>)
    if (auto* given = GivenOf(arg)) Kind::Before(*given);
}

}  // namespace detail

template <class Result, class... Kinds, class... A>
Result HostApi::Call(std::string_view name, A&&... a) const {
  static_assert(sizeof...(A) <= sizeof...(Kinds), "too many arguments for this host operation");
  static_assert(detail::CallerOrderIsPermutation<Kinds...>(), "a caller argument is used twice");
  static_assert(1 + (0 + ... + StackWordsOf(Kinds::kWord)) <= std::size(ArgWords{}.word),
                "more argument words than a call holds");
  auto args = std::forward_as_tuple(std::forward<A>(a)...);
  using Seq = std::index_sequence_for<Kinds...>;
  [&]<std::size_t... I>(std::index_sequence<I...>) { (detail::BeforeCall<Kinds, I>(args), ...); }
  (Seq{});
  const std::uint32_t address = LookupOperation(name);
  if (address == 0) return Result();
  std::tuple<typename Kinds::Temp...> temps{};
  ArgWords words;
  words.PutAddress(pluginKey_.c_str());
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (detail::PlaceArg<Kinds, I>(words, args, temps), ...);
  }
  (Seq{});
  const std::uint64_t raw = KestraveCallHost(address, words.word, words.count);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (detail::AfterCall<Kinds, I>(args, temps), ...);
  }
  (Seq{});
  return detail::ConvertResult<Result>(raw);
}

}  // namespace kestrave
