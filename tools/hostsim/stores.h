// What the host stores into an operation's by-reference arguments, as a scenario's "stores"
// give it: numbers into &i32 and &i64 variables, and into &text, &bytes and &i64[] variables
// a new block of the process heap, as the real host's would be, whose release is then the
// plug-in's (the block the variable held before is released by the host).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/operation_table.h"
#include "json/json.h"
#include "tools/hostsim/scenario.h"

namespace kestrave::hostsim {

struct StoredValue {
  std::size_t argument = 0;  // index into the operation's words
  HostWord word = HostWord::RefI32;
  std::int64_t number = 0;            // &i32, &i64
  std::string bytes;                  // &text (GBK, without its NUL), &bytes
  std::vector<std::int64_t> numbers;  // &i64[]
};

// Reads {"position or word": value, ...} for the operation; an argument is named by its
// position after the plug-in key, counted from 1, or by its word ("&text") when the
// operation has one argument of that word. Throws ScenarioError for a member that names no
// by-reference argument, a value of the wrong kind, or a host record (&Name), whose contents
// the host lays out.
std::vector<StoredValue> ReadStores(const Scenario& scenario, const HostOperationInfo& op,
                                    const json::JsonNode& node);

// Stores the values through the call's stack words (key first). A null variable address is
// skipped. Returns a line for each value stored: "argument 5 (&text): what it now holds".
std::vector<std::string> Store(const HostOperationInfo& op, const std::vector<StoredValue>& values,
                               const std::uint32_t* words);

}  // namespace kestrave::hostsim
