// The registration text of this plug-in.
#pragma once

#include <cstdint>
#include <string>

namespace kestrave {

// Addresses of the event entry points, as the host calls them.
struct EntryPoints {
  std::int32_t start, stop, unload, settings, privateMessage, groupMessage, guildPush, event;
};

// Fills a PluginInfo with this plug-in's name, maker, description, entry points and
// permission requests and returns its registration text.
std::string BuildRegistration(const EntryPoints& entries);

}  // namespace kestrave
