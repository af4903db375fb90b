// Texts of the tree: key blocks (with their hash and, for keys the parser shares, a count of
// users), string texts and number literals, and the readings of a number's value.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/copy.h"
#include "json/number.h"
#include "json/tree.h"

namespace kestrave::json::detail {

namespace {

std::size_t TextBlockBytes(std::size_t length) {
  return sizeof(TextHead) + (length + 1) * sizeof(char16_t);
}

TextHead* NumberHead(const char* chars) {
  return reinterpret_cast<TextHead*>(const_cast<char*>(chars)) - 1;
}

}  // namespace

// A number block made with its value has a double in front of the head, so the block starts eight
// bytes earlier than the head. The flag has to be read before the start and the size can be known.
void FreeNumberText(Arena* arena, char* chars) {
  if (!chars) return;
  TextHead* head = NumberHead(chars);
  std::size_t extra = (head->flags & kHasValue) ? sizeof(double) : 0;
  arena->Free(reinterpret_cast<char*>(head) - extra, extra + sizeof(TextHead) + head->length + 1);
}

// The units are taken from the end, so the first unit has weight 1 and each later one 961 times
// the weight before it. An odd length takes its last unit alone first. For "ab" the result is 98 *
// 961 + 97 = 94275; an empty key gives 0.
std::int32_t HashKey(const char16_t* units, std::size_t length) {
  // Per unit: h * 31 + high byte, then * 31 + low byte, folded into one step (x below), and two
  // units per round so that one multiplication carries the chain.
  auto x = [units](std::size_t i) -> std::uint32_t {
    std::uint32_t unit = units[i];
    return (unit >> 8) * 31 + (unit & 0xFF);
  };
  std::uint32_t h = 0;
  std::size_t i = length;
  if (i & 1) h = x(--i);
  for (; i >= 2; i -= 2) h = h * 923521u + x(i - 1) * 961u + x(i - 2);
  return static_cast<std::int32_t>(h);
}

KeyRef MakeKey(std::u16string_view key) {
  return KeyRef{key.data(), static_cast<std::uint32_t>(key.size()), HashKey(key.data(), key.size()),
                nullptr};
}

// Returns nullptr for a text over kMaxTextLength or when memory runs out. The units need no NUL of
// their own, since one is added here, and only the low two bits of flags are kept.
char16_t* NewText(Arena* arena, const char16_t* units, std::size_t length, std::uint32_t flags) {
  if (length > kMaxTextLength) return nullptr;
  auto* head = static_cast<TextHead*>(arena->AllocateRaw(TextBlockBytes(length)));
  if (!head) return nullptr;
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = flags & 3;
  auto* text = reinterpret_cast<char16_t*>(head + 1);
  CopyItems(text, units, length);
  text[length] = 0;
  return text;
}

namespace {

// A shared key block holds its count of users in front of the hash.
std::uint32_t* KeyUsers(const char16_t* key) {
  // Counting back from the units there are four bytes of head, four of hash and four of count,
  // which makes the 12. An unshared key has no such count, so the head's kSharedKey flag has to be
  // known to be set before this is used.
  return reinterpret_cast<std::uint32_t*>(
      const_cast<char*>(reinterpret_cast<const char*>(key) - 12));
}

}  // namespace

// Lays out an optional count of users, the hash, the head and the units with their NUL, and
// returns the address of the units. The hash is stored as given, so it must be the one HashKey
// yields for these units, or lookups will miss the key.
const char16_t* NewKey(Arena* arena, const char16_t* units, std::size_t length, std::int32_t hash,
                       bool shared) {
  if (length > kMaxTextLength) return nullptr;
  std::size_t users = shared ? sizeof(std::uint32_t) : 0;
  auto* block =
      static_cast<char*>(arena->AllocateRaw(users + sizeof(std::int32_t) + TextBlockBytes(length)));
  if (!block) return nullptr;
  if (shared) {
    std::uint32_t one = 1;
    std::memcpy(block, &one, sizeof one);
    block += users;
  }
  std::memcpy(block, &hash, sizeof hash);
  auto* head = reinterpret_cast<TextHead*>(block + 4);
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = shared ? kSharedKey : 0;
  auto* text = reinterpret_cast<char16_t*>(block + 8);
  CopyItems(text, units, length);
  text[length] = 0;
  return text;
}

// Only for a key made with shared set. Each call has to be matched by one FreeKey.
void ShareKey(const char16_t* key) { ++*KeyUsers(key); }

void FreeKey(Arena* arena, const char16_t* key) {
  if (!key) return;
  const TextHead* head = reinterpret_cast<const TextHead*>(key) - 1;
  // Worked out before anything is freed, because the length lies in the block itself.
  std::size_t bytes = sizeof(std::int32_t) + TextBlockBytes(head->length);
  if (!(head->flags & kSharedKey)) {
    arena->Free(const_cast<char*>(reinterpret_cast<const char*>(key) - 8), bytes);
  } else if (--*KeyUsers(key) == 0) {
    arena->Free(KeyUsers(key), sizeof(std::uint32_t) + bytes);
  }
}

namespace {

constexpr std::size_t kShortWide = 3;
constexpr std::size_t kShortNarrow = 7;

// Up to three units are kept whole from byte 2 on; four to seven fit only when each is at most
// 0xFF, one byte a unit from byte 1 on. Byte 0 holds the mark in bit 0, the narrow form in bit 1
// and the length from bit 2 on: "ab" gives 1 + 8 = 9, "abcd" gives 1 + 2 + 16 = 19. False means
// the text needs a block.
bool PackShortText(std::u16string_view text, std::uint64_t* bits) {
  const std::size_t n = text.size();
  unsigned char bytes[8] = {};
  if (n <= kShortWide) {
    bytes[0] = static_cast<unsigned char>(1 | n << 2);
    CopyItems(reinterpret_cast<char*>(bytes + 2), reinterpret_cast<const char*>(text.data()),
              n * sizeof(char16_t));
  } else if (n <= kShortNarrow) {
    for (std::size_t k = 0; k < n; ++k) {
      if (text[k] > 0xFF) return false;
      bytes[k + 1] = static_cast<unsigned char>(text[k]);
    }
    bytes[0] = static_cast<unsigned char>(1 | 2 | n << 2);
  } else {
    return false;
  }
  std::memcpy(bits, bytes, sizeof bytes);
  return true;
}

}  // namespace

// The view returned points into buffer, so it lasts no longer than buffer does. Both forms write a
// fixed number of units whatever the length, and n alone says how many of them count.
std::u16string_view ShortText(std::uint64_t bits, StringBuffer& buffer) {
  const std::size_t n = (bits >> 2) & 7;
  if (!(bits & 2)) {
    std::memcpy(buffer.units, reinterpret_cast<const char*>(&bits) + 2, 3 * sizeof(char16_t));
    return std::u16string_view(buffer.units, n);
  }
  const std::uint64_t bytes = bits >> 8;  // one byte a unit, the first in the low byte
#if defined(__SSE2__)
  __m128i narrow = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bytes));
  // This stores eight units at once, one more than the longest short text, so the buffer needs
  // room for eight.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer.units),
                   _mm_unpacklo_epi8(narrow, _mm_setzero_si128()));
#else
  for (std::size_t k = 0; k < kShortNarrow; ++k) {
    buffer.units[k] = static_cast<char16_t>((bytes >> (8 * k)) & 0xFF);
  }
#endif
  return std::u16string_view(buffer.units, n);
}

// The old value is overwritten, not released, so it has to be freed before. On failure the node
// keeps both its value and its kind, as the kind is set last.
bool StoreString(Arena* arena, ValueNode* node, std::u16string_view text) {
  std::uint64_t bits;
  if (PackShortText(text, &bits)) {
    node->value.bits = bits;
  } else {
    char16_t* copy = NewText(arena, text.data(), text.size(), 0);
    if (!copy) return false;
    node->value.text = copy;
  }
  SetKind(node, kString);
  return true;
}

void FreeString(Arena* arena, ValueNode* node) {
  // A short text lives in the value's own bits and owns no block; taking those bits for an address
  // would free a wild pointer.
  if (!IsShortText(node->value.bits)) FreeText(arena, node->value.text);
}

void FreeText(Arena* arena, const char16_t* units) {
  if (!units) return;
  const TextHead* head = reinterpret_cast<const TextHead*>(units) - 1;
  // A text flagged as a shared key is counted by its users and goes through FreeKey alone.
  if (head->flags & kSharedKey) return;
  arena->Free(const_cast<TextHead*>(head), TextBlockBytes(head->length));
}

// The characters are left for the caller to fill; only the head and the closing NUL are written.
char* NewNumberBlock(Arena* arena, std::size_t length) {
  if (length > kMaxTextLength) return nullptr;
  auto* head = static_cast<TextHead*>(arena->AllocateRaw(sizeof(TextHead) + length + 1));
  if (!head) return nullptr;
  head->length = static_cast<std::uint32_t>(length) & kMaxTextLength;
  head->flags = 0;
  auto* chars = reinterpret_cast<char*>(head + 1);
  chars[length] = 0;
  return chars;
}

char* NewNumberText(Arena* arena, std::string_view chars, const double* value) {
  std::size_t extra = value ? sizeof(double) : 0;
  auto* block = static_cast<char*>(arena->AllocateRaw(extra + sizeof(TextHead) + chars.size() + 1));
  if (!block) return nullptr;
  // The value goes at the very start of the block, ahead of the head, where FreeNumberText and
  // NumberAsDouble look for it when kHasValue is set.
  if (value) std::memcpy(block, value, sizeof(double));
  auto* head = reinterpret_cast<TextHead*>(block + extra);
  head->length = static_cast<std::uint32_t>(chars.size()) & kMaxTextLength;
  head->flags = value ? kHasValue : 0;
  auto* text = reinterpret_cast<char*>(head + 1);
  CopyItems(text, chars.data(), chars.size());
  text[chars.size()] = 0;
  return text;
}

// Sets the value only: the caller gives the node its kind and has released what it held before. A
// literal that PackNumber takes needs no memory.
bool StoreNumberLiteral(Arena* arena, ValueNode* node, std::string_view chars) {
  if (PackNumber(chars.data(), chars.size(), &node->value.bits)) return true;
  char* text = NewNumberBlock(arena, chars.size());
  if (!text) return false;
  CopyItems(text, chars.data(), chars.size());
  node->value.number = text;
  return true;
}

// A packed literal is written out into buffer and the view ends with it; otherwise the view is of
// the node's block and ends when the value is freed. Other kinds, and a number without text, give
// an empty view.
std::string_view NumberText(const ValueNode* node, NumberBuffer& buffer) {
  if (Kind(node) != kDouble && Kind(node) != kInteger) return {};
  if (IsPacked(node->value.bits)) {
    return std::string_view(buffer.chars, UnpackNumber(node->value.bits, buffer.chars));
  }
  if (!node->value.number) return {};
  return std::string_view(node->value.number, NumberHead(node->value.number)->length);
}

double NumberAsDouble(const ValueNode* node) {
  if (Kind(node) == kInteger) {
    // The 64-bit reading saturates at its limits: a literal there may lie beyond them, and its
    // text gives the number written (a literal at a limit reads the same either way).
    std::int64_t value = NumberAsInt64(node);
    if (value != INT64_MAX && value != INT64_MIN) return static_cast<double>(value);
    NumberBuffer buffer;
    return ReadDoublePrefix(NumberText(node, buffer));
  }
  if (Kind(node) != kDouble) return 0;
  if (IsPacked(node->value.bits)) return PackedDouble(node->value.bits);
  if (!node->value.number) return 0;
  const TextHead* head = NumberHead(node->value.number);
  // With a stored value the text need not be parsed again.
  if (head->flags & kHasValue) {
    double value;
    std::memcpy(&value, reinterpret_cast<const char*>(head) - sizeof(double), sizeof value);
    return value;
  }
  NumberBuffer buffer;
  return ReadDoublePrefix(NumberText(node, buffer));
}

// This and NumberAsDouble call each other, but not in a circle: a double goes there and is read
// from its own text or value, and only an integer comes back here.
std::int64_t NumberAsInt64(const ValueNode* node) {
  if (Kind(node) == kDouble) return TruncateToInt64(NumberAsDouble(node));
  if (Kind(node) != kInteger) return 0;
  if (IsPacked(node->value.bits)) return PackedInt64(node->value.bits);
  NumberBuffer buffer;
  return ReadInt64Prefix(NumberText(node, buffer));
}

}  // namespace kestrave::json::detail
