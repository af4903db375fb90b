/*
 * Builds the binary records handed to the plug-in's message and event entry points, each value set
 * at its fixed offset.
 */
#include "tools/hostsim/records.h"

namespace kestrave::hostsim {

HostRecord<128> PrivateMessage(std::int64_t from, std::int64_t robot, const char* text) {
  HostRecord<128> r;
  r.SetI64(0, from);
  r.SetI64(8, robot);
  r.SetPointer(68, text);
  return r;
}

HostRecord<120> GroupMessage(std::int64_t robot, std::int64_t group, const char* text,
                             std::int64_t from) {
  HostRecord<120> r;
  // The record's order differs from the parameters': sender at 0, robot at 8, group at 24. All
  // three are 64-bit integers, so the compiler would not notice a swap.
  r.SetI64(0, from);
  r.SetI64(8, robot);
  r.SetI64(24, group);
  r.SetPointer(76, text);
  return r;
}

HostRecord<16> PluginMessage(const char* target, const char* text) {
  HostRecord<16> r;
  r.SetPointer(0, target);
  r.SetPointer(12, text);
  return r;
}

HostRecord<68> FrameworkEvent(std::int32_t type) {
  HostRecord<68> r;
  r.SetI32(60, type);
  return r;
}

}  // namespace kestrave::hostsim
