// The text-code parser binding against a parser object built here as the host builds its own.
#include "media/text_code_parser.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_memory.h"
#include "media_host.h"

namespace kestrave {
namespace {

// A host parser object: the table's address and content of the host's own.
struct HostObject {
  const TextCodeParserTable* table;
  std::uint32_t id;
};

struct EntryCall {
  int entry;
  const void* reference;
  std::uint32_t id;  // of the object the reference designates
  std::vector<std::uint32_t> args;
};
std::vector<EntryCall> entryCalls;

std::uint32_t Record(int entry, void* reference, std::vector<std::uint32_t> args = {}) {
  const auto* object = *static_cast<HostObject* const*>(reference);
  entryCalls.push_back({entry, reference, object->id, std::move(args)});
  return object->id;
}

// Entries 0 and 1 are cdecl and the rest stdcall: the binding must survive either.
void __cdecl HostRelease(void* ref) { Record(0, ref); }
HostObject* __cdecl HostCopy(void* ref) {
  const auto* from = *static_cast<HostObject* const*>(ref);
  auto* copy = static_cast<HostObject*>(HeapAlloc(GetProcessHeap(), 0, sizeof(HostObject)));
  *copy = {from->table, from->id + 100};
  Record(1, ref);
  return copy;
}
std::int32_t __stdcall HostNumber2(void* ref, std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(Record(2, ref, {a, b}) + a + b);
}
char* __stdcall HostText3(void* ref, std::uint32_t a, std::uint32_t b) {
  return NewHostText("text" + std::to_string(Record(3, ref, {a, b})));
}
std::int32_t __stdcall HostNumber4(void* ref, std::uint32_t a, std::uint32_t b) {
  Record(4, ref, {a, b});
  return -4;
}
std::int32_t __stdcall HostNumber5(void* ref, std::uint32_t a, std::uint32_t b) {
  Record(5, ref, {a, b});
  return 5;
}
char* __stdcall HostText6(void* ref, const char* text) {
  Record(6, ref);
  return NewHostText(std::string("<") + text + ">");
}
char* __stdcall HostText7(void* ref, std::uint32_t a) {
  Record(7, ref, {a});
  return nullptr;
}

std::uint32_t Address(const void* fn) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(fn));
}

// The host's table, object and the word that holds the object's address (the handle points
// at it), on a page of their own.
struct HostParserPage {
  TextCodeParserTable table;
  HostObject object;
  HostObject* word;
};

class ParserTest : public MediaHostTest {
 protected:
  ParserTest()
      : page_(static_cast<HostParserPage*>(
            VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
    page_->table = {{Address((void*)&HostRelease), Address((void*)&HostCopy),
                     Address((void*)&HostNumber2), Address((void*)&HostText3),
                     Address((void*)&HostNumber4), Address((void*)&HostNumber5),
                     Address((void*)&HostText6), Address((void*)&HostText7)}};
    page_->object = {&page_->table, 1};
    page_->word = &page_->object;
    std::memcpy(&before_, page_, sizeof before_);
    entryCalls.clear();
  }
  ~ParserTest() override { VirtualFree(page_, 0, MEM_RELEASE); }

  // Creates the parser with the page read-only, so that a write to it would fault.
  TextCodeParser CreateWithPageReadOnly() {
    DWORD old;
    VirtualProtect(page_, 4096, PAGE_READONLY, &old);
    TextCodeParser parser = api.CreateTextCodeParser();
    VirtualProtect(page_, 4096, PAGE_READWRITE, &old);
    return parser;
  }
  bool PageUnchanged() const { return std::memcmp(&before_, page_, sizeof before_) == 0; }
  std::string Handle() const { return std::to_string(Address(&page_->word)); }

  HostParserPage* page_;
  HostParserPage before_;
};

TEST_F(ParserTest, APositiveHandleGivesACopyOfTheHostsCopy) {
  host.Answer("创建Tovrik文本代码解析类对象", Handle());
  TextCodeParser parser = CreateWithPageReadOnly();
  EXPECT_TRUE(PageUnchanged());
  ASSERT_NE(parser.get(), nullptr);
  EXPECT_NE(static_cast<void*>(parser.get()), &page_->object);
  EXPECT_EQ(parser.get()->table, &page_->table);
  EXPECT_EQ(ArgsOfOnlyCall("创建Tovrik文本代码解析类对象"), std::vector<std::string>{});

  // The host copied its object through a word that is not its own, then its copy (id 101),
  // which was released; the caller holds the copy of the copy (id 201).
  ASSERT_EQ(entryCalls.size(), 3u);
  EXPECT_EQ(entryCalls[0].entry, 1);
  EXPECT_EQ(entryCalls[0].id, 1u);
  EXPECT_NE(entryCalls[0].reference, &page_->word);
  EXPECT_EQ(entryCalls[1].entry, 1);
  EXPECT_EQ(entryCalls[1].id, 101u);
  EXPECT_EQ(entryCalls[2].entry, 0);
  EXPECT_EQ(entryCalls[2].id, 101u);

  entryCalls.clear();
  EXPECT_EQ(parser.Entry2(10, 20), 231);
  EXPECT_EQ(parser.Entry3(1, 2), "text201");
  EXPECT_EQ(parser.Entry4(3, 4), -4);
  EXPECT_EQ(parser.Entry5(5, 6), 5);
  EXPECT_EQ(parser.Entry6("码"), "<码>");
  EXPECT_EQ(parser.Entry7(9), "");
  ASSERT_EQ(entryCalls.size(), 6u);
  for (const EntryCall& call : entryCalls) EXPECT_EQ(call.id, 201u) << call.entry;
  EXPECT_EQ(entryCalls[0].args, (std::vector<std::uint32_t>{10, 20}));
  EXPECT_EQ(entryCalls[5].args, std::vector<std::uint32_t>{9});

  entryCalls.clear();
  parser.Reset();
  ASSERT_EQ(entryCalls.size(), 1u);
  EXPECT_EQ(entryCalls[0].entry, 0);
  EXPECT_EQ(entryCalls[0].id, 201u);
  EXPECT_TRUE(PageUnchanged());
}

TEST_F(ParserTest, NoPositiveHandleGivesAStandbyParser) {
  // The last handle is an address with its highest bit set: negative, so not taken.
  for (const char* handle : {"0", "-5", "3221225472"}) {
    host.Answer("创建Tovrik文本代码解析类对象", handle);
    TextCodeParser parser = CreateWithPageReadOnly();
    ASSERT_TRUE(parser.UsesStandbyTable()) << handle;
    EXPECT_EQ(parser.Entry2(1, 2), 0);
    EXPECT_EQ(parser.Entry3(1, 2), "");
    EXPECT_EQ(parser.Entry4(1, 2), 0);
    EXPECT_EQ(parser.Entry5(1, 2), 0);
    EXPECT_EQ(parser.Entry6("文本代码"), "文本代码");
    EXPECT_EQ(parser.Entry7(1), "");
    const TextCodeParser copy = parser.Clone();
    EXPECT_TRUE(copy.UsesStandbyTable());
    EXPECT_NE(copy.get(), parser.get());
  }
  EXPECT_TRUE(entryCalls.empty());
  EXPECT_TRUE(PageUnchanged());
}

TEST(TextCodeParserBinding, BeforeTheHostIsKnownTheParserIsAStandby) {
  HostApi api;
  EXPECT_TRUE(api.CreateTextCodeParser().UsesStandbyTable());
}

}  // namespace
}  // namespace kestrave
