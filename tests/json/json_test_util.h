// Helpers shared by the JSON tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "json/json.h"

namespace kestrave::json::testing {

// ASCII text widened to UTF-16.
inline std::u16string U(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Joins texts (gcc 12 at -O3 warns falsely on chains of string +).
inline std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined.append(part);
  return joined;
}

// An index path: "[i]" followed by rest.
inline std::string At(int index, std::string_view rest = {}) {
  return Cat({"[", std::to_string(index), "]", rest});
}

// A document parsed from UTF-16 text with the default options.
inline JsonObject Parsed(std::u16string_view text, std::int32_t options = 1) {
  JsonObject document;
  document.ParseW(text, options);
  return document;
}

inline JsonObject Parsed(std::string_view ascii, std::int32_t options = 1) {
  return Parsed(U(ascii), options);
}

// The compact text of a handle's node, as ASCII (the tests keep to ASCII where they can).
inline std::string Compact(const JsonNode& node, std::string_view path = {}) {
  return node.ToJsonA(path);
}

}  // namespace kestrave::json::testing
