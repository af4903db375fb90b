// What a host operation receives after the plug-in key and what it returns, word by word.
// Portable: the metadata table and the tools that read it need no Windows headers.
#pragma once

#include <cstdint>

namespace kestrave {

// One argument as the host receives it. I64, F64 and Bytes (address, then count) take two
// 32-bit stack words, every other word one.
enum class HostWord : std::uint8_t {
  I32,
  I64,
  Bool,
  F64,
  Text,
  Bytes,
  Callback,
  RefI32,
  RefI64,
  RefText,
  RefBytes,
  RefI64Array,
  RefRecord,
  RefRecordArray,
};

enum class HostResult : std::uint8_t { None, Text, I32, I64, Bool };

constexpr std::uint32_t StackWordsOf(HostWord word) {
  return word == HostWord::I64 || word == HostWord::F64 || word == HostWord::Bytes ? 2 : 1;
}

}  // namespace kestrave
