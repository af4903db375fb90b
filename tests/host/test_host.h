// The test host: the host simulator's host, as the tests that load Kestrave.dll know it.
#pragma once

#include "tools/hostsim/host.h"

namespace kestrave::testhost {

using hostsim::GroupMessage;
using hostsim::HostCall;
using hostsim::HostRecord;
using hostsim::PrivateMessage;
using TestHost = hostsim::Host;

}  // namespace kestrave::testhost
