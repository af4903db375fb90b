// The catalogue's test data read into signatures: what each host operation receives after the
// plug-in key and what it returns, as the catalogue states it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/host_words.h"

namespace kestrave::testdata {

struct Signature {
  std::vector<HostWord> words;
  std::uint32_t optional = 0;  // bit i: words[i] is optional
  std::string record;          // the kind of a by-reference record argument
  HostResult result = HostResult::None;
};

std::vector<std::string_view> Split(std::string_view text, std::string_view separator);
// The lines of a data text that are neither empty nor comments ("#").
std::vector<std::string_view> Lines(std::string_view text);

// Every operation of the signature data, by API name, with the number of times it stands there.
struct Catalogue {
  std::map<std::string, Signature> signatures;
  std::map<std::string, int> occurrences;
};
Catalogue ReadSignatures();

}  // namespace kestrave::testdata
