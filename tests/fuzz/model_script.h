// The script of the model check: one source (model_script.cpp) built twice, against the present
// JSON library and against the library as it was at the model commit, each under a name of its
// own. A run reads a document and a script of changes from the input and logs every answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace model_check {

struct Log {
  std::vector<std::u16string> entries;
  // The number of entries after which the model holds a number that the present library
  // mends: one without text (the present library makes it null), or one written as a text that
  // does not read back (their answers part from there on).
  std::size_t agreeingEntries = SIZE_MAX;
};

Log RunPresent(const std::uint8_t* data, std::size_t size);
Log RunModel(const std::uint8_t* data, std::size_t size);

}  // namespace model_check
