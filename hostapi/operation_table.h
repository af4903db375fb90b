// Metadata of every slot of HostApi's operation table, expanded from operations.def: names,
// family, the words the host receives after the key and the result, for the host simulator,
// logging and tests. Portable.
#pragma once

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
  bool generated;  // a wrapper made from the row (false: written by hand in kit_methods.inc)
};

namespace detail {

template <class... Kinds>
constexpr std::array<HostWord, sizeof...(Kinds)> WordsOf() {
  return {Kinds::kWord...};
}

// The word lists of the rows, one array per method.
namespace op_words {
using namespace kind;
using namespace record;
#define KESTRAVE_HOST_OP(Family, Method, Name, Result, ...) \
  inline constexpr auto Method = WordsOf<__VA_ARGS__>();
#define KESTRAVE_KIT_OP KESTRAVE_HOST_OP
#define KESTRAVE_OWN_OP(Family, Method, Name) inline constexpr auto Method = WordsOf<>();
#include "hostapi/operations.def"
}  // namespace op_words

}  // namespace detail

inline constexpr HostOperationInfo kHostOperations[] = {
#define KESTRAVE_HOST_OP(Family, Method, Name, Result, ...) \
  {Name, #Method, HostResult::Result, detail::op_words::Method, true, #Family, true},
#define KESTRAVE_KIT_OP(Family, Method, Name, Result, ...) \
  {Name, #Method, HostResult::Result, detail::op_words::Method, true, #Family, false},
#define KESTRAVE_OWN_OP(Family, Method, Name) \
  {Name, #Method, HostResult::None, detail::op_words::Method, false, #Family, false},
#include "hostapi/operations.def"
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
