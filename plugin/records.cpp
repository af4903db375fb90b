/*
 * Makes copies of host records that own all their memory in the process heap. A layout lists the
 * offsets that hold pointers; the constructor copies the record's bytes, then puts a copy of each
 * listed pointee in place of the host's pointer, and the destructor frees by the same list. A
 * pointer field missing from its table would stay the host's address. The layouts and the clearing
 * of fields count on four-byte pointers, so this is 32-bit code.
 */
#include "plugin/records.h"

#include <windows.h>

#include <new>

namespace kestrave {
namespace {

using enum FieldKind;

constexpr PointerField kPrivateMessagePointers[] = {{68, kText},  {92, kBytes},  {104, kText},
                                                    {108, kText}, {112, kBytes}, {116, kText}};
constexpr PointerField kGroupMessagePointers[] = {{32, kText},   {36, kText}, {72, kText},
                                                  {76, kText},   {80, kText}, {96, kText},
                                                  {100, kBytes}, {104, kText}};
constexpr PointerField kGuildPushPointers[] = {
    {32, kText},  {44, kText},  {56, kText},  {60, kText},  {92, kText},  {96, kText},
    {108, kText}, {112, kText}, {148, kText}, {152, kText}, {156, kText}, {160, kText}};
constexpr PointerField kFrameworkEventPointers[] = {
    {44, kText}, {48, kText}, {52, kText}, {56, kText}};
constexpr PointerField kPluginMessagePointers[] = {{0, kText}, {4, kText}, {8, kText}, {12, kText}};

void* AllocateZeroed(std::size_t size) {
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (!block) throw std::bad_alloc();
  return block;
}

// A copy of the text or byte-array block at `source`, or null.
void* CopyPointee(const void* source, FieldKind kind) {
  if (!source) return nullptr;
  std::size_t size;
  if (kind == kText) {
    size = std::strlen(static_cast<const char*>(source)) + 1;
  } else {
    // The length is the second word, at offset 4, and does not count the two words themselves: a
    // length of 5 gives a block of 13 bytes.
    std::uint32_t length;
    std::memcpy(&length, static_cast<const unsigned char*>(source) + 4, sizeof length);
    size = std::size_t{length} + 8;
  }
  void* copy = AllocateZeroed(size);
  std::memcpy(copy, source, size);
  return copy;
}

void* PointerAt(const unsigned char* block, std::size_t offset) {
  void* p;
  std::memcpy(&p, block + offset, sizeof p);
  return p;
}

// Null fields are skipped, so this also works on a block whose pointers are only partly filled in.
void ReleaseBlock(unsigned char* block, const RecordLayout& layout) {
  for (const PointerField& field : layout.pointers) {
    void* p = PointerAt(block, field.offset);
    if (p) HeapFree(GetProcessHeap(), 0, p);
  }
  HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be local to this source.
const RecordLayout kPrivateMessageLayout{128, kPrivateMessagePointers};
const RecordLayout kGroupMessageLayout{120, kGroupMessagePointers};
const RecordLayout kGuildPushLayout{168, kGuildPushPointers};
const RecordLayout kFrameworkEventLayout{68, kFrameworkEventPointers};
const RecordLayout kPluginMessageLayout{16, kPluginMessagePointers};

RecordCopy::RecordCopy(const void* hostRecord, const RecordLayout& layout)
    : layout_(layout), block_(static_cast<unsigned char*>(AllocateZeroed(layout.size))) {
  // The block was allocated zeroed, so its pointer fields are null and the destructor has only the
  // block to free.
  if (!hostRecord) return;
  const auto* source = static_cast<const unsigned char*>(hostRecord);
  std::memcpy(block_, source, layout.size);
  // Pointer fields are cleared first, so that a failed copy releases only what it made.
  for (const PointerField& field : layout.pointers) std::memset(block_ + field.offset, 0, 4);
  try {
    for (const PointerField& field : layout.pointers) {
      // The address comes from the host's record, because the same field in the block has just
      // been cleared.
      void* copy = CopyPointee(PointerAt(source, field.offset), field.kind);
      std::memcpy(block_ + field.offset, &copy, sizeof copy);
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the block and the
    // copies made so far are released here.
    ReleaseBlock(block_, layout_);
    throw;
  }
}

RecordCopy::~RecordCopy() { ReleaseBlock(block_, layout_); }

}  // namespace kestrave
