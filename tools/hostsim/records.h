// Event records as the host lays them out, built byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrave::hostsim {

template <std::size_t N>
struct HostRecord {
  alignas(8) unsigned char bytes[N] = {};
  void SetI64(std::size_t offset, std::int64_t v) { std::memcpy(bytes + offset, &v, 8); }
  void SetI32(std::size_t offset, std::int32_t v) { std::memcpy(bytes + offset, &v, 4); }
  void SetPointer(std::size_t offset, const void* p) { std::memcpy(bytes + offset, &p, 4); }
};

// A private message: sender, receiving robot and text. The text is not copied.
HostRecord<128> PrivateMessage(std::int64_t from, std::int64_t robot, const char* text);
// A group message: receiving robot, group and text; `from` stands in the first, unread field.
HostRecord<120> GroupMessage(std::int64_t robot, std::int64_t group, const char* text,
                             std::int64_t from = 0);
// A message from another plug-in: the file name it is meant for and the text to return.
HostRecord<16> PluginMessage(const char* target, const char* text);
// A framework event of the given type code.
HostRecord<68> FrameworkEvent(std::int32_t type);
// A guild push whose fields are all zero.
using GuildPush = HostRecord<168>;

}  // namespace kestrave::hostsim
