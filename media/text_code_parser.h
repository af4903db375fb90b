// The host's rich-text code parser as a binary object: a block in the process heap that begins
// with the address of an eight-entry table. Entry 0 releases what the object holds, entry 1
// copies it, entries 2 to 7 are the host's parser operations. Every entry receives the object
// reference (the address of a word holding the object's address) ahead of its own arguments.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/host_args.h"

namespace kestrave {

struct TextCodeParserTable {
  std::uint32_t entry[8];  // code addresses
};

struct TextCodeParserObject {
  const TextCodeParserTable* table;
};

// The plug-in's own table, used when the host offers no parser: release does nothing, copy
// makes a one-word block, entries 2, 4 and 5 answer 0, 3 and 7 the empty text, and 6 a copy of
// the text it is given.
const TextCodeParserTable& StandbyTextCodeParserTable();

// Owns one parser object. Releasing it calls entry 0 and returns the block to the process heap,
// whichever side made it. Entries are called through the host call routine, which restores the
// stack for either calling convention.
class TextCodeParser {
 public:
  // A new stand-by object.
  static TextCodeParser Standby();

  explicit TextCodeParser(TextCodeParserObject* owned = nullptr) : object_(owned) {}
  TextCodeParser(TextCodeParser&& other) noexcept : object_(other.Release()) {}
  TextCodeParser& operator=(TextCodeParser&& other) noexcept;
  TextCodeParser(const TextCodeParser&) = delete;
  TextCodeParser& operator=(const TextCodeParser&) = delete;
  ~TextCodeParser() { Reset(); }

  // Entry 1: a new object made by the object's own table.
  TextCodeParser Clone() const;

  // Entries 2 to 7. Texts the entries return belong to the caller; they are copied and their
  // blocks returned to the process heap.
  std::int32_t Entry2(std::uint32_t a, std::uint32_t b) const;
  std::string Entry3(std::uint32_t a, std::uint32_t b) const;
  std::int32_t Entry4(std::uint32_t a, std::uint32_t b) const;
  std::int32_t Entry5(std::uint32_t a, std::uint32_t b) const;
  std::string Entry6(TextArg text) const;
  std::string Entry7(std::uint32_t a) const;

  TextCodeParserObject* get() const { return object_; }
  bool UsesStandbyTable() const;
  TextCodeParserObject* Release() noexcept;
  void Reset(TextCodeParserObject* owned = nullptr) noexcept;

 private:
  std::uint64_t CallEntry(int entry, std::uint32_t a = 0, std::uint32_t b = 0,
                          std::uint32_t argCount = 0) const;

  TextCodeParserObject* object_;
};

}  // namespace kestrave
