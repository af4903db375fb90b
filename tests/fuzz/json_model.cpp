// Model check target: a document, a script of changes, readings and writes answer as the library
// did at the model commit (see CMakeLists.txt), but for the mended differences: the empty key and
// the double of an integer beyond 64 bits log alike (model_script.cpp), and answers are compared
// up to where the model holds a number the present library mends (model_script.h). The script
// also holds the present library's last tree to the writer's round trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "model_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  model_check::Log present = model_check::RunPresent(data, size);
  model_check::Log model = model_check::RunModel(data, size);
  std::size_t compared =
      std::min({present.entries.size(), model.entries.size(), model.agreeingEntries});
  for (std::size_t i = 0; i < compared; ++i) {
    if (present.entries[i] == model.entries[i]) continue;
    std::fprintf(stderr, "answer %zu of %zu differs\n", i, compared);
    kestrave::fuzz::Show("present", present.entries[i]);
    kestrave::fuzz::Show("model", model.entries[i]);
    kestrave::fuzz::Fail("the present library answers otherwise than the model");
  }
  if (model.agreeingEntries == SIZE_MAX && present.entries.size() != model.entries.size()) {
    kestrave::fuzz::Fail("the present library gives more or fewer answers than the model");
  }
  return 0;
}
