// Metadata of every slot of HostApi's operation table, expanded from operations.def: names,
// family, the words the host receives after the key and the result, for the host simulator,
// logging and tests. Portable.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hostapi/host_args.h"
#include "hostapi/host_words.h"

namespace kestrave {

struct HostOperationInfo {
  std::string_view apiName;  // GBK, as in the API table
  std::string_view method;   // HostApi method name
  HostResult result;
  std::span<const HostWord> words;  // what the host receives after the key, in host order
  bool callsHost;                   // false only for the plug-in's own voice conversions
  std::string_view family;
  bool generated;               // a wrapper made from the row (false: members in kit_methods.inc)
  std::uint32_t optionalWords;  // bit i set: the caller may leave words[i] out
  std::string_view record;      // the record kind of a by-reference record argument, if any
};

namespace detail {

template <class... Kinds>
constexpr std::array<HostWord, sizeof...(Kinds)> WordsOf() {
  return {Kinds::kWord...};
}

template <class... Kinds>
constexpr std::uint32_t OptionalWordsOf() {
  std::uint32_t mask = 0, bit = 1;
  ((mask |= Kinds::kOptional ? bit : 0, bit <<= 1), ...);
  return mask;
}

template <class Kind>
constexpr std::string_view RecordOf() {
  if constexpr (requires { Kind::kRecord; })
    return Kind::kRecord;
  else
    return {};
}
template <class... Kinds>
constexpr std::string_view RecordOfAny() {
  std::string_view record;
  ((record = record.empty() ? RecordOf<Kinds>() : record), ...);
  return record;
}

// The word lists of the rows, one array per method.
namespace op_words {
using namespace kind;
using namespace record;
#define KESTRAVE_HOST_OP(Family, Method, Name, Result, ...)                         \
  inline constexpr auto Method##Words = WordsOf<__VA_ARGS__>();                     \
  inline constexpr std::uint32_t Method##Optional = OptionalWordsOf<__VA_ARGS__>(); \
  inline constexpr std::string_view Method##Record = RecordOfAny<__VA_ARGS__>();
#define KESTRAVE_KIT_OP KESTRAVE_HOST_OP
#define KESTRAVE_OWN_OP(Family, Method, Name) KESTRAVE_HOST_OP(Family, Method, Name, None)
#include "hostapi/operations.def"
}  // namespace op_words

}  // namespace detail

inline constexpr HostOperationInfo kHostOperations[] = {
#define KESTRAVE_OPERATION_INFO(Family, Method, Name, Result, callsHost, generated) \
  {Name,                                                                            \
   #Method,                                                                         \
   HostResult::Result,                                                              \
   detail::op_words::Method##Words,                                                 \
   callsHost,                                                                       \
   #Family,                                                                         \
   generated,                                                                       \
   detail::op_words::Method##Optional,                                              \
   detail::op_words::Method##Record},
#define KESTRAVE_HOST_OP(Family, Method, Name, Result, ...) \
  KESTRAVE_OPERATION_INFO(Family, Method, Name, Result, true, true)
#define KESTRAVE_KIT_OP(Family, Method, Name, Result, ...) \
  KESTRAVE_OPERATION_INFO(Family, Method, Name, Result, true, false)
#define KESTRAVE_OWN_OP(Family, Method, Name) \
  KESTRAVE_OPERATION_INFO(Family, Method, Name, None, false, false)
#include "hostapi/operations.def"
#undef KESTRAVE_OPERATION_INFO
};

inline constexpr std::size_t kHostOperationCount = std::size(kHostOperations);

// The 32-bit stack words an operation receives, the plug-in key included: what a stdcall
// implementation of it removes from the stack.
constexpr std::uint32_t StackWordCount(const HostOperationInfo& op) {
  std::uint32_t words = 1;
  for (HostWord w : op.words) words += StackWordsOf(w);
  return words;
}

constexpr const HostOperationInfo* FindHostOperation(std::string_view apiName) {
  for (const HostOperationInfo& op : kHostOperations)
    if (op.apiName == apiName) return &op;
  return nullptr;
}

// Sorted, so that the check takes n log n steps: a pairwise check of every row exceeds the
// constant-evaluation step limit of some compilers.
template <std::string_view HostOperationInfo::*Field>
constexpr bool FieldUnique() {
  std::array<std::string_view, kHostOperationCount> values{};
  for (std::size_t i = 0; i < kHostOperationCount; ++i) values[i] = kHostOperations[i].*Field;
  std::ranges::sort(values);
  return std::ranges::adjacent_find(values) == values.end();
}

static_assert(FieldUnique<&HostOperationInfo::apiName>(),
              "an API name stands twice in operations.def");
static_assert(FieldUnique<&HostOperationInfo::method>(), "a method stands twice in operations.def");

}  // namespace kestrave
