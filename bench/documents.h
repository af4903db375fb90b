// The documents every library is measured on, each prepared once in the forms the libraries
// read: UTF-8 for the peers, UTF-16 for ParseW, GBK for ParseA.
#pragma once

#include <string>
#include <vector>

namespace kestrave::bench {

struct Document {
  std::string name;
  std::string utf8;
  std::u16string utf16;
  std::string gbk;
  // A path to a leaf several levels down, written as GetTextA takes it: a.b[2].c
  std::string deepPath;
};

// Where the three published documents are read from: `--data=DIR` on the command line, else
// the environment variable KESTRAVE_BENCH_DATA, else the directory fixed at build time.
std::string DataDirectory(int& argc, char** argv);

// Reads the published documents from `dir` and generates the host's member list.
// Throws std::runtime_error when a file is missing.
std::vector<Document> LoadDocuments(const std::string& dir);

// A group member list of `count` members as the host's list operation returns it, in UTF-16.
std::u16string MakeMemberList(int count);

}  // namespace kestrave::bench
