/*
 * Finds the data directory, then builds the documents in their three encodings. The published
 * files start as UTF-8 and are converted to UTF-16 and from there to GBK, while the generated list
 * starts from GBK and is converted back. DataDirectory takes its flag out of the arguments, so it
 * has to run before the program parses the rest.
 */
#include "documents.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text.h"

#ifndef KESTRAVE_BENCH_DATA_DIR
#define KESTRAVE_BENCH_DATA_DIR "."
#endif

namespace kestrave::bench {
namespace {

// Must stay above 2870, the member index that the list's deep path names.
constexpr int kMembers = 3000;

struct Published {
  const char* name;
  const char* deepPath;
};

constexpr Published kPublished[] = {
    {"twitter", "statuses[12].retweeted_status.user.entities.url.urls[0].expanded_url"},
    {"citm_catalog", "performances[100].seatCategories[0].areas[0].areaId"},
    {"canada", "features[0].geometry.coordinates[479][100][1]"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Removes argv[i] from the argument list.
void DropArgument(int& argc, char** argv, int i) {
  for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
  --argc;
}

}  // namespace

std::string DataDirectory(int& argc, char** argv) {
  constexpr const char kFlag[] = "--data=";
  for (int i = 1; i < argc; ++i) {
    // sizeof counts the closing NUL, so one less compares the flag's 7 characters, and the same
    // offset below leaves the directory.
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
      std::string dir = argv[i] + sizeof kFlag - 1;
      DropArgument(argc, argv, i);
      return dir;
    }
  }
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("KESTRAVE_BENCH_DATA"); env && *env) return env;
  return KESTRAVE_BENCH_DATA_DIR;
}

std::vector<Document> LoadDocuments(const std::string& dir) {
  std::vector<Document> docs;
  for (const auto& p : kPublished) {
    Document d{p.name, ReadFile(dir + "/" + p.name + ".json"), {}, {}, p.deepPath};
    d.utf16 = Utf8ToUtf16(d.utf8);
    d.gbk = Utf16ToGbk(d.utf16);
    docs.push_back(std::move(d));
  }
  // The host hands its answer over in GBK; every other form is made from that text, so all
  // libraries see the same characters.
  Document members{
      "members", {}, {}, Utf16ToGbk(MakeMemberList(kMembers)), "data.members[2870].nick"};
  members.utf16 = GbkToUtf16(members.gbk);
  members.utf8 = Utf16ToUtf8(members.utf16);
  docs.push_back(std::move(members));
  return docs;
}

}  // namespace kestrave::bench
