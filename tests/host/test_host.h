// The test host: the host simulator's host, as the tests that load Kestrave.dll know it.
#pragma once

#include <string>
#include <vector>

#include "tools/hostsim/host.h"

namespace kestrave::testhost {

using hostsim::GroupMessage;
using hostsim::HostCall;
using hostsim::HostRecord;
using hostsim::PrivateMessage;
using TestHost = hostsim::Host;

// Argument `arg` of each call of `op` among `calls`, in their order.
inline std::vector<std::string> ArgsOf(const std::vector<HostCall>& calls, const char* op,
                                       std::size_t arg) {
  std::vector<std::string> found;
  for (const HostCall& call : calls) {
    if (call.op == op) found.push_back(call.args[arg]);
  }
  return found;
}

}  // namespace kestrave::testhost
