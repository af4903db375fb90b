// Reading a host operation's arguments off the stack by the operation's argument words, and
// turning an answer text into the value the operation returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/operation_table.h"

namespace kestrave::hostsim {

// The arguments after the key, rendered as text; `stack` points at the first word after it.
std::vector<std::string> DecodeArgs(const HostOperationInfo& op, const std::uint32_t* stack);

// What the by-reference variable at `variable` (not null) holds, rendered as DecodeArgs
// renders it after the "&".
std::string Held(HostWord word, const void* variable);

// The EDX:EAX value for an answer: a text result is the address of `answer` (null when there
// is none); a number or truth value is `answer` read as a decimal number (0 when none).
std::uint64_t ResultValue(HostResult result, const char* answer);

// An argument list for reading: texts quoted, the rest as rendered.
std::string DisplayArgs(const HostOperationInfo& op, const std::vector<std::string>& args);

}  // namespace kestrave::hostsim
