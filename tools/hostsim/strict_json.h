// A strict reading of JSON (RFC 8259) for scenario files: the first mistake with its line and
// column, where the project's JSON library, which is lenient by design, would accept it or
// say only where it stopped. Unquoted names, trailing commas, comments, single quotes,
// leading zeros, control characters in texts, bytes that are no UTF-8, a second member of
// the same name in one object and anything after the value are mistakes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrave::hostsim {

struct JsonMistake {
  int line;    // from 1
  int column;  // from 1, in characters
  std::string what;
};

// The first mistake in `utf8`, or nothing when it is one well-formed JSON value.
std::optional<JsonMistake> FindJsonMistake(std::string_view utf8);

}  // namespace kestrave::hostsim
