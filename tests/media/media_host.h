// A HostApi wired to the host simulator, for the media tests: every call the facade makes is
// recorded by the host with its arguments as the host receives them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_api.h"
#include "tools/hostsim/host.h"

namespace kestrave {

class MediaHostTest : public ::testing::Test {
 protected:
  MediaHostTest() { api.SetKeyAndTable("test-key", host.ApiTable().c_str()); }

  // The arguments of the only call of `op`.
  std::vector<std::string> ArgsOfOnlyCall(const std::string& op) const {
    const auto calls = host.CallsOf(op);
    EXPECT_EQ(calls.size(), 1u) << op;
    return calls.empty() ? std::vector<std::string>() : calls.front().args;
  }

  hostsim::Host host;
  HostApi api;
};

}  // namespace kestrave
