#include "media/text_code_parser.h"

#include <windows.h>

#include <new>

#include "hostapi/host_api.h"
#include "hostapi/host_call.h"
#include "hostapi/host_memory.h"
#include "media/kit_rows.h"

namespace kestrave {
namespace {

using Reference = TextCodeParserObject**;

std::uint32_t Word(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The stand-by entries. Nothing may be thrown through the call routine, so a full heap gives
// a null block or text instead.
char* StandbyText(const char* text) noexcept {
  try {
    return NewHostText(text ? text : "");
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void __stdcall StandbyRelease(Reference) {}
TextCodeParserObject* __stdcall StandbyCopy(Reference ref) {
  auto* block = static_cast<TextCodeParserObject*>(
      HeapAlloc(GetProcessHeap(), 0, sizeof(TextCodeParserObject)));
  if (block) block->table = (*ref)->table;
  return block;
}
std::int32_t __stdcall StandbyNumber(Reference, std::uint32_t, std::uint32_t) { return 0; }
char* __stdcall StandbyEmptyOf2(Reference, std::uint32_t, std::uint32_t) { return StandbyText(""); }
char* __stdcall StandbyEcho(Reference, const char* text) { return StandbyText(text); }
char* __stdcall StandbyEmptyOf1(Reference, std::uint32_t) { return StandbyText(""); }

const TextCodeParserTable kStandbyTable = {{
    Word(reinterpret_cast<const void*>(&StandbyRelease)),
    Word(reinterpret_cast<const void*>(&StandbyCopy)),
    Word(reinterpret_cast<const void*>(&StandbyNumber)),
    Word(reinterpret_cast<const void*>(&StandbyEmptyOf2)),
    Word(reinterpret_cast<const void*>(&StandbyNumber)),
    Word(reinterpret_cast<const void*>(&StandbyNumber)),
    Word(reinterpret_cast<const void*>(&StandbyEcho)),
    Word(reinterpret_cast<const void*>(&StandbyEmptyOf1)),
}};

// Entry 1 of the object that `word` holds, called with the address of `word`.
TextCodeParserObject* CopyThrough(TextCodeParserObject* word) {
  const std::uint32_t ref = Word(&word);
  return reinterpret_cast<TextCodeParserObject*>(
      static_cast<std::uintptr_t>(KestraveCallHost(word->table->entry[1], &ref, 1)));
}

// A text an entry returned, copied; its block goes back to the process heap.
std::string TakeText(std::uint64_t raw) {
  HostText text(reinterpret_cast<char*>(static_cast<std::uintptr_t>(raw & 0xFFFFFFFFu)));
  return std::string(text.view());
}

}  // namespace

const TextCodeParserTable& StandbyTextCodeParserTable() { return kStandbyTable; }

TextCodeParser TextCodeParser::Standby() {
  auto* block = static_cast<TextCodeParserObject*>(NewHostBlock(sizeof(TextCodeParserObject)));
  block->table = &kStandbyTable;
  return TextCodeParser(block);
}

TextCodeParser& TextCodeParser::operator=(TextCodeParser&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

TextCodeParser TextCodeParser::Clone() const {
  if (!object_) return TextCodeParser();
  TextCodeParserObject* copy = CopyThrough(object_);
  if (!copy) throw std::bad_alloc();
  return TextCodeParser(copy);
}

std::int32_t TextCodeParser::Entry2(std::uint32_t a, std::uint32_t b) const {
  return static_cast<std::int32_t>(CallEntry(2, a, b, 2));
}
std::string TextCodeParser::Entry3(std::uint32_t a, std::uint32_t b) const {
  return TakeText(CallEntry(3, a, b, 2));
}
std::int32_t TextCodeParser::Entry4(std::uint32_t a, std::uint32_t b) const {
  return static_cast<std::int32_t>(CallEntry(4, a, b, 2));
}
std::int32_t TextCodeParser::Entry5(std::uint32_t a, std::uint32_t b) const {
  return static_cast<std::int32_t>(CallEntry(5, a, b, 2));
}
std::string TextCodeParser::Entry6(TextArg text) const {
  return TakeText(CallEntry(6, Word(text.text), 0, 1));
}
std::string TextCodeParser::Entry7(std::uint32_t a) const {
  return TakeText(CallEntry(7, a, 0, 1));
}

bool TextCodeParser::UsesStandbyTable() const {
  return object_ && object_->table == &kStandbyTable;
}

TextCodeParserObject* TextCodeParser::Release() noexcept {
  TextCodeParserObject* object = object_;
  object_ = nullptr;
  return object;
}

void TextCodeParser::Reset(TextCodeParserObject* owned) noexcept {
  if (TextCodeParserObject* old = object_) {
    object_ = owned;
    const std::uint32_t ref = Word(&old);
    KestraveCallHost(old->table->entry[0], &ref, 1);
    FreeHostMemory(old);
  } else {
    object_ = owned;
  }
}

std::uint64_t TextCodeParser::CallEntry(int entry, std::uint32_t a, std::uint32_t b,
                                        std::uint32_t argCount) const {
  if (!object_) return 0;
  const std::uint32_t words[3] = {Word(&object_), a, b};
  return KestraveCallHost(object_->table->entry[entry], words, argCount + 1);
}

// The host answers with a reference to its parser when the handle is positive. Its copy is
// made through a word of ours holding the host object's address, so the host's word is only
// read; the object we keep is a copy of that copy made by its own table.
TextCodeParser HostApi::CreateTextCodeParser() const {
  TextCodeParser kept = TextCodeParser::Standby();
  const std::int32_t handle = media::row::CreateTextCodeParser::Call(*this);
  if (handle > 0) {
    const auto* hostWord = reinterpret_cast<TextCodeParserObject* const*>(
        static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle)));
    if (TextCodeParserObject* copy = CopyThrough(*hostWord)) kept.Reset(copy);
  }
  // A host that cannot copy its object again leaves the caller the first copy.
  if (TextCodeParserObject* copy = CopyThrough(kept.get())) return TextCodeParser(copy);
  return kept;
}

}  // namespace kestrave
