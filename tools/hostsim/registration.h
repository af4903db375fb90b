// What a plug-in registers with the text that "初始化" returns, read as the host reads it,
// with every member that is missing or wrong named.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hostsim/report.h"

namespace kestrave::hostsim {

// An entry point member of the registration and the export that usually carries it.
struct EntryPoint {
  std::string_view member;
  std::string_view exportName;
  std::uint32_t address = 0;  // 0 when not registered
};

struct Registration {
  std::string sdkv, name, author, version, description;
  std::vector<EntryPoint> entries;
  std::vector<std::string> permissions;  // operation names, in the order requested
  std::vector<std::string> problems;
  // What is not wrong but may surprise: permissions for operations this host does not offer.
  std::vector<std::string> notes;

  // The registered address of the entry point member, or 0.
  std::uint32_t Address(std::string_view member) const;
};

// Reads the registration text (GBK; null when "初始化" returned none). Addresses must lie
// inside `module`'s image.
Registration ReadRegistration(const char* text, HMODULE module);

// The summary: name, version, author, entry points, permissions, problems.
void PrintRegistration(const Registration& registration, HMODULE module, Reporter& report);

}  // namespace kestrave::hostsim
