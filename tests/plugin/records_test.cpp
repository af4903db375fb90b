/*
 * Checks that RecordCopy makes a deep copy of a host record: each pointer field must lead to new
 * memory with equal bytes, and the bytes around the pointers must be unchanged. A record and what
 * it points to are placed in one page, which is then made read-only, so a copy that wrote to its
 * source would fault. Pointers are stored and read as four bytes, as in a 32-bit process.
 */
#include "plugin/records.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace kestrave {
namespace {

// A page that faults on any write once sealed: host records and their texts go there.
class ReadOnlyPage {
 public:
  ReadOnlyPage()
      : base_(
            static_cast<unsigned char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE))) {}
  ~ReadOnlyPage() { VirtualFree(base_, 0, MEM_RELEASE); }
  // Copies bytes to the next free place and returns their address. The size is rounded up to a
  // multiple of 8 to keep the next item aligned: 11 bytes use 16. There is no bounds check, so one
  // test's items must fit in 4096 bytes, and placing must end before Seal.
  unsigned char* Place(const void* bytes, std::size_t size) {
    unsigned char* at = base_ + used_;
    std::memcpy(at, bytes, size);
    used_ += (size + 7) & ~std::size_t{7};
    return at;
  }
  const char* PlaceText(const char* text) {
    return reinterpret_cast<const char*>(Place(text, std::strlen(text) + 1));
  }
  void Seal() {
    DWORD old;
    VirtualProtect(base_, 4096, PAGE_READONLY, &old);
  }

 private:
  unsigned char* base_;
  std::size_t used_ = 0;
};

void PutPointer(std::vector<unsigned char>& record, std::size_t offset, const void* p) {
  std::memcpy(record.data() + offset, &p, 4);
}

const void* PointerIn(const unsigned char* block, std::size_t offset) {
  const void* p;
  std::memcpy(&p, block + offset, 4);
  return p;
}

struct LayoutCase {
  const char* name;
  const RecordLayout* layout;
  std::size_t size;
};

// The sizes are written out as numbers so that a changed layout fails here.
const LayoutCase kLayouts[] = {
    {"private message", &kPrivateMessageLayout, 128},
    {"group message", &kGroupMessageLayout, 120},
    {"guild push", &kGuildPushLayout, 168},
    {"framework event", &kFrameworkEventLayout, 68},
    {"plugin message", &kPluginMessageLayout, 16},
};

// Every pointer field filled, plain bytes numbered: the copy must equal the record byte for
// byte outside the pointers, and hold equal copies at new addresses in them.
TEST(RecordCopy, DeepCopiesEveryLayoutFromReadOnlyMemory) {
  for (const auto& c : kLayouts) {
    ASSERT_EQ(c.layout->size, c.size) << c.name;
    ReadOnlyPage page;
    std::vector<unsigned char> record(c.size);
    for (std::size_t i = 0; i < c.size; ++i) record[i] = static_cast<unsigned char>(i * 7 + 1);
    // A block is two little-endian 32-bit numbers, here 1 and the length 3, followed by that many
    // bytes.
    const unsigned char block[] = {1, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
    for (const PointerField& f : c.layout->pointers) {
      const void* p = f.kind == FieldKind::kText ? static_cast<const void*>(page.PlaceText("文本"))
                                                 : page.Place(block, sizeof block);
      PutPointer(record, f.offset, p);
    }
    // The record goes in last, because its pointer fields must already hold the addresses of the
    // placed texts and blocks.
    const unsigned char* host = page.Place(record.data(), record.size());
    page.Seal();

    const RecordCopy copy(host, *c.layout);
    std::vector<bool> isPointer(c.size);
    for (const PointerField& f : c.layout->pointers) {
      for (int i = 0; i < 4; ++i) isPointer[f.offset + i] = true;
      const void* mine = PointerIn(copy.data(), f.offset);
      const void* theirs = PointerIn(host, f.offset);
      EXPECT_NE(mine, theirs) << c.name << " offset " << f.offset;
      // Five bytes are the two double-byte characters of the text and its terminator.
      const std::size_t n = f.kind == FieldKind::kText ? 5 : sizeof block;
      EXPECT_EQ(std::memcmp(mine, theirs, n), 0) << c.name << " offset " << f.offset;
    }
    for (std::size_t i = 0; i < c.size; ++i) {
      if (!isPointer[i]) {
        EXPECT_EQ(copy.data()[i], host[i]) << c.name << " byte " << i;
      }
    }
  }
}

// Only offset 92 is filled; the vector's zeros leave the other pointers null. A null text must
// stay null, while a block of length 0 still gets its 8-byte header copied. A null record must
// read as zeros and null texts.
TEST(RecordCopy, NullPointersAndEmptyBlocks) {
  ReadOnlyPage page;
  const unsigned char empty[] = {1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<unsigned char> record(128);
  PutPointer(record, 92, page.Place(empty, sizeof empty));
  const unsigned char* host = page.Place(record.data(), record.size());
  page.Seal();
  const RecordCopy copy(host, kPrivateMessageLayout);
  EXPECT_EQ(copy.TextAt(private_message::kMessageText), nullptr);
  EXPECT_EQ(std::memcmp(PointerIn(copy.data(), 92), empty, 8), 0);

  const RecordCopy none(nullptr, kGroupMessageLayout);
  EXPECT_EQ(none.Int64At(group_message::kGroupNumber), 0);
  EXPECT_EQ(none.TextAt(group_message::kMessageText), nullptr);
}

}  // namespace
}  // namespace kestrave
