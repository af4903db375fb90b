// Built while the JSON library has no parser yet: our column stays empty.
#include "cases.h"

namespace kestrave::bench {

void AddOurCases(const std::vector<Document>&, Cases&) {}

}  // namespace kestrave::bench
