// Calling every generated wrapper with sample arguments: a sample per host word, distinct per
// position, given in the caller's order; and the table of wrappers, made in a few parts so that
// the many instantiations compile side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostapi/host_api.h"

namespace kestrave::wrappertest {

using namespace kind;
using namespace record;

inline std::uint32_t AddressWord(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The value given for the host's word number j: distinct per position, so that a word out of
// place shows, and acceptable to every operation that substitutes values (i32 of 1 or 2).
inline std::int64_t SampleI64(std::size_t j) {
  return static_cast<std::int64_t>((std::uint64_t{j + 1} << 32) | (0x40 + j));
}
inline std::int32_t SampleI32(std::size_t j) { return static_cast<std::int32_t>(j % 2 + 1); }
inline double SampleF64(std::size_t j) { return 0.5 + static_cast<double>(j); }
inline void __stdcall SampleCallback() {}
constexpr std::int32_t kSampleBytes = 3;

template <class K, class = void>
struct VarOf {
  using type = int;
};
template <class K>
struct VarOf<K, std::void_t<typename K::Type>> {
  using type = typename K::Type;
};

// The caller's argument for the host's word J of kind K, with what it needs to live.
template <class K, std::size_t J>
struct Sample {
  using Kind = K;
  char text[3] = {'t', static_cast<char>('a' + J), 0};
  std::uint8_t bytes[kSampleBytes] = {1, 2, 3};
  typename VarOf<K>::type var{};

  auto Arg() {
    if constexpr (K::kWord == HostWord::I32) {
      return SampleI32(J);
    } else if constexpr (K::kWord == HostWord::I64) {
      return SampleI64(J);
    } else if constexpr (K::kWord == HostWord::Bool) {
      return true;
    } else if constexpr (K::kWord == HostWord::F64) {
      return SampleF64(J);
    } else if constexpr (K::kWord == HostWord::Text) {
      return static_cast<const char*>(text);
    } else if constexpr (K::kWord == HostWord::Bytes) {
      return BytesArg(bytes, kSampleBytes);
    } else if constexpr (K::kWord == HostWord::Callback) {
      return &SampleCallback;
    } else {
      return &var;
    }
  }
  // The address the host should receive for a text, bytes or by-reference argument.
  std::uint32_t Address() {
    if constexpr (K::kWord == HostWord::Text) return AddressWord(text);
    if constexpr (K::kWord == HostWord::Bytes) return AddressWord(bytes);
    if constexpr (requires { typename K::Type; }) return AddressWord(SlotOf(var));
    return 0;
  }
};

// For the caller's argument c, the host word it feeds.
template <class... Kinds>
constexpr auto HostWordOfArg() {
  return []<std::size_t... J>(std::index_sequence<J...>) {
    std::array<std::size_t, sizeof...(Kinds)> hostOf{};
    ((hostOf[CallerIndexOf<Kinds, J>()] = J), ...);
    return hostOf;
  }
  (std::index_sequence_for<Kinds...>{});
}
template <class... Kinds>
inline constexpr auto kHostWordOfArg = HostWordOfArg<Kinds...>();

template <bool LeaveOut, std::size_t J, class Samples>
auto ArgOf(Samples& samples) {
  auto& sample = std::get<J>(samples);
  if constexpr (LeaveOut && std::remove_reference_t<decltype(sample)>::Kind::kOptional) {
    return omit;
  } else {
    return sample.Arg();
  }
}

// Calls `call` with a sample for every argument in the caller's order (left out with `omit`
// where optional, if LeaveOut) and returns the address each host word should carry.
template <bool LeaveOut, class... Kinds, class F>
std::vector<std::uint32_t> CallWithSamples(F&& call) {
  return [&]<std::size_t... J>(std::index_sequence<J...>) {
    std::tuple<Sample<Kinds, J>...> samples;
    std::vector<std::uint32_t> addresses{std::get<J>(samples).Address()...};
    [&]<std::size_t... C>(std::index_sequence<C...>) {
      call(ArgOf<LeaveOut, kHostWordOfArg<Kinds...>[C]>(samples)...);
    }
    (std::index_sequence_for<Kinds...>{});
    return addresses;
  }
  (std::index_sequence_for<Kinds...>{});
}

struct Wrapper {
  std::string_view name;
  // Both call the wrapper once and return the address each host word should carry; null in
  // the parts that leave the row to another part.
  std::vector<std::uint32_t> (*allGiven)(const HostApi&);
  std::vector<std::uint32_t> (*optionalLeftOut)(const HostApi&);
};

// `call(api, std::bool_constant<LeaveOut>)` is a generic lambda, so a part that does not take
// the row never instantiates its wrapper.
template <bool Take, class Call>
Wrapper MakeWrapper(std::string_view name, Call) {
  if constexpr (Take) {
    return {name, [](const HostApi& api) { return Call{}(api, std::false_type{}); },
            [](const HostApi& api) { return Call{}(api, std::true_type{}); }};
  } else {
    return {name, nullptr, nullptr};
  }
}

inline constexpr int kWrapperParts = 4;

// The rows of operations.def whose index modulo kWrapperParts is `Part`.
template <int Part>
std::span<const Wrapper> WrapperTable();

}  // namespace kestrave::wrappertest
