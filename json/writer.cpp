#include "json/writer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/copy.h"
#include "json/pod_stack.h"
#include "json/tape.h"

namespace kestrave::json::detail {

namespace {

constexpr std::int32_t kDefaultCapacity = 1024;

// The units that are written as two-unit escapes; 0 where the unit is written as it is.
struct alignas(16) EscapeTable {
  // Eight times the unit of the vector test's third comparison: a slash for keys, else a
  // quote again, so the test is one load.
  char16_t solidus[8] = {};
  char16_t letter[128] = {};
  constexpr EscapeTable(bool slash) {
    for (char16_t& unit : solidus) unit = slash ? u'/' : u'"';
    letter[u'\\'] = u'\\';
    letter[u'"'] = u'"';
    letter[8] = u'b';
    letter[9] = u't';
    letter[10] = u'n';
    letter[12] = u'f';
    letter[13] = u'r';
    if (slash) letter[u'/'] = u'/';
  }
};

constexpr EscapeTable kValueEscapes(false);
constexpr EscapeTable kKeyEscapes(true);

// Collects units in a small buffer of its own and hands them to the result in pieces, so the
// result grows by appends without zero-filling and the writing loop stays in cache.
class Builder {
 public:
  Builder(std::u16string& out, std::size_t capacity) : out_(out) {
    out_.clear();
    out_.reserve(capacity);
  }
  ~Builder() { Flush(); }

  void Put(char16_t unit) {
    *Reserve(1) = unit;
    ++used_;
  }
  // Any length: a number text can be far longer than the buffer, so it goes in pieces.
  void PutAscii(std::string_view chars) {
    for (; chars.size() > kPiece; chars.remove_prefix(kPiece)) PutAscii(chars.substr(0, kPiece));
    char16_t* to = Reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) to[i] = static_cast<unsigned char>(chars[i]);
    used_ += chars.size();
  }
  void PutPacked(std::uint64_t packed) { used_ += UnpackNumber(packed, Reserve(kPackedLength)); }
  // Units that need no escape, of any length (a number literal's).
  void PutPlain(std::u16string_view units) {
    for (; units.size() > kPiece; units.remove_prefix(kPiece)) PutPlain(units.substr(0, kPiece));
    CopyItems(Reserve(units.size()), units.data(), units.size());
    used_ += units.size();
  }
  void PutTabs(std::size_t count) {
    for (; count > kPiece; count -= kPiece) PutTabs(kPiece);
    char16_t* to = Reserve(count);
    for (std::size_t i = 0; i < count; ++i) to[i] = u'\t';
    used_ += count;
  }
  // A member's start in the compact form: the comma before all but the first, the quoted key
  // and the colon, in one reservation when the key is not long.
  [[gnu::always_inline]] void PutKey(std::u16string_view key, bool comma,
                                     const EscapeTable* table) {
    if (key.size() > kPiece) {
      if (comma) Put(u',');
      PutQuoted(key, table);
      Put(u':');
      return;
    }
    char16_t* to = Reserve(key.size() * 2 + 4);
    to[0] = u',';
    std::size_t k = comma;
    to[k++] = u'"';
    k += Escape(key, table, to + k);
    to[k] = u'"';
    to[k + 1] = u':';
    used_ += k + 2;
  }
  void PutQuoted(std::u16string_view text, const EscapeTable* table) {
    if (text.size() <= kPiece) {  // the usual short text: one reservation
      char16_t* to = Reserve(text.size() * 2 + 2);
      to[0] = u'"';
      std::size_t k = 1 + Escape(text, table, to + 1);
      to[k++] = u'"';
      used_ += k;
      return;
    }
    Put(u'"');
    while (!text.empty()) {
      std::u16string_view piece = text.substr(0, kPiece);
      text.remove_prefix(piece.size());
      PutEscaped(piece, table);
    }
    Put(u'"');
  }

 private:
  static constexpr std::size_t kPiece = 1024;
  static constexpr std::size_t kRoom = 4 * kPiece;
  static_assert(kRoom >= 2 * kPiece + 4, "a quoted piece with every unit escaped fits");

  // Room for units in the buffer; every caller asks for at most 2 * kPiece + 4 <= kRoom.
  char16_t* Reserve(std::size_t units) {
    if (used_ + units > kRoom) Flush();
    return buffer_ + used_;
  }
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }
  void PutEscaped(std::u16string_view piece, const EscapeTable* table) {
    used_ += Escape(piece, table, Reserve(piece.size() * 2));  // every unit may double
  }
  // Writes text at to with the escapes of table (none when it is nullptr); returns the units
  // written. A text of up to eight units without escapes, the usual key, is done here. Inlined
  // into its callers: out of line it cost compact writing some 5 %.
  [[gnu::always_inline]] static std::size_t Escape(std::u16string_view text,
                                                   const EscapeTable* table, char16_t* to) {
    if (!table) {
      CopyItems(to, text.data(), text.size());
      return text.size();
    }
#if defined(__SSE2__)
    if (text.size() - 1 < 8 && CopyShortPlain(text.data(), text.size(), Solidus(table), to)) {
      return text.size();
    }
#endif
    return EscapeAny(text, table, to);
  }
  static std::size_t EscapeAny(std::u16string_view text, const EscapeTable* table, char16_t* to) {
    std::size_t i = 0, k = 0;
#if defined(__SSE2__)
    const __m128i solidus = Solidus(table);
    while (i + 8 <= text.size()) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);  // the room of every unit doubled
      int mask = EscapeMask(v, solidus);
      std::size_t plain = mask ? static_cast<std::size_t>(__builtin_ctz(mask)) / 2 : 8;
      i += plain;
      k += plain;
      if (mask) k += EscapeUnit(text[i++], table, to + k);
    }
    // The last units, all of a short key or string: one test, a unit at a time only when one
    // of them needs an escape.
    if (i < text.size() && CopyShortPlain(text.data() + i, text.size() - i, solidus, to + k)) {
      return k + text.size() - i;
    }
#endif
    for (; i < text.size(); ++i) k += EscapeUnit(text[i], table, to + k);
    return k;
  }
#if defined(__SSE2__)
  static __m128i Solidus(const EscapeTable* table) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table->solidus));
  }
  // Bytes (two per unit) of the units in v that need an escape: below 14, a quote, a
  // backslash, or solidus (a slash for keys, else a quote again).
  static int EscapeMask(__m128i v, __m128i solidus) {
    const __m128i below = _mm_set1_epi16(14), quote = _mm_set1_epi16(u'"'),
                  backslash = _mm_set1_epi16(u'\\');
    // Units of 0x8000 and above are negative as signed: kept out of the low test.
    __m128i low = _mm_andnot_si128(_mm_srai_epi16(v, 15), _mm_cmplt_epi16(v, below));
    __m128i hit =
        _mm_or_si128(_mm_or_si128(low, _mm_cmpeq_epi16(v, quote)),
                     _mm_or_si128(_mm_cmpeq_epi16(v, backslash), _mm_cmpeq_epi16(v, solidus)));
    return _mm_movemask_epi8(hit);
  }
  // Copies 1 to 8 units when none needs an escape, else returns false having written nothing
  // of use. The units are read in two overlapping halves, never past the text's end.
  static bool CopyShortPlain(const char16_t* from, std::size_t n, __m128i solidus, char16_t* to) {
    if (n >= 4) {
      __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
      __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + n - 4));
      if (EscapeMask(_mm_unpacklo_epi64(head, tail), solidus)) return false;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n - 4), tail);
      return true;
    }
    if (n == 1) {
      if (EscapeMask(_mm_set1_epi16(static_cast<short>(from[0])), solidus)) return false;
      to[0] = from[0];
      return true;
    }
    // Two or three units: the first two and the last two, twice over.
    std::uint32_t head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - 2, sizeof tail);
    __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(head)),
                                   _mm_cvtsi32_si128(static_cast<int>(tail)));
    if (EscapeMask(_mm_unpacklo_epi64(v, v), solidus)) return false;
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - 2, &tail, sizeof tail);
    return true;
  }
#endif
  // Writes one unit, escaped when the table has a letter for it; returns the units written.
  static std::size_t EscapeUnit(char16_t unit, const EscapeTable* table, char16_t* to) {
    char16_t letter = unit < 128 ? table->letter[unit] : 0;
    if (!letter) {
      to[0] = unit;
      return 1;
    }
    to[0] = u'\\';
    to[1] = letter;
    return 2;
  }

  std::u16string& out_;
  std::size_t used_ = 0;
  char16_t buffer_[kRoom];
};

// The next sibling is read soon: its node is fetched while this one is written.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

struct Frame {
  const ValueNode* node;
  const NodeList* children;  // nullptr for a container without storage
  ValueNode* const* items;   // the children's items, read once
  std::int32_t next;
  bool object;
};

class Writer {
 public:
  Writer(Builder& out, bool pretty, bool escape) : out_(out), pretty_(pretty), escape_(escape) {}

  bool Write(const ValueNode* root) {
    // Value has this one call, so it is made part of the loop.
    for (const ValueNode* node = root; node; node = Next()) {
      if (!Value(node)) return false;
    }
    return true;
  }

 private:
  void NewLine() {
    out_.Put(u'\r');
    out_.Put(u'\n');
  }

  // Closes the containers that are done and writes what comes before the next value: nullptr
  // when the whole tree is written.
  const ValueNode* Next() {
    while (!stack_.Empty()) {
      Frame& top = stack_.Top();
      std::int32_t index = top.next;
      if (!top.children || index >= top.children->count) {
        Close(top);
        continue;
      }
      ++top.next;
      const ValueNode* child = top.items[index];
      if (index + 1 < top.children->count) Prefetch(top.items[index + 1]);
      if (top.object) {
        Member(child, index);
      } else if (index > 0) {
        out_.Put(u',');
      }
      return child;
    }
    return nullptr;
  }

  void Member(const ValueNode* member, std::int32_t index) {
    MemberKey(TextView(member->key), index, stack_.Size());
  }
  // A member's key at depth (the containers open around it). Inlined into its callers, as the
  // key writing within it is.
  [[gnu::always_inline]] void MemberKey(std::u16string_view key, std::int32_t index,
                                        std::size_t depth) {
    const EscapeTable* table = escape_ ? &kKeyEscapes : nullptr;
    // The parser refuses the key "", yet a decoded \u0000 or a caller's key may be empty: it
    // is written as the escape \u0000, which reads back as the empty key, with escapes off too
    // (no unit of an empty key needs an escape, so its text is to read back as it is).
    if (key.empty()) {
      key = u"\\u0000";
      table = nullptr;
    }
    if (!pretty_) {
      out_.PutKey(key, index > 0, table);
      return;
    }
    if (index > 0) {
      out_.Put(u',');
      NewLine();
    }
    out_.PutTabs(depth);
    out_.PutQuoted(key, table);
    out_.Put(u':');
  }

  void Close(const Frame& frame) {
    bool object = frame.object, empty = !frame.children || frame.children->count == 0;
    stack_.Pop();
    CloseAt(object, empty, stack_.Size());
  }
  // The close of a container with depth containers open around it.
  void CloseAt(bool object, bool empty, std::size_t depth) {
    if (!object) {
      out_.Put(u']');
      return;
    }
    if (pretty_) {
      if (!empty) NewLine();
      out_.PutTabs(depth);
    }
    out_.Put(u'}');
  }
  void OpenAt(bool object) {
    out_.Put(object ? u'{' : u'[');
    if (object && pretty_) NewLine();
  }

  bool Open(const ValueNode* node, const NodeList* children, bool object) {
    return stack_.Push({node, children, children ? Items(children) : nullptr, 0, object});
  }

  bool Value(const ValueNode* node) {
    switch (Kind(node)) {
      case kNull:
        out_.PutAscii("null");
        return true;
      case kDouble:
      case kInteger:
        if (IsPacked(node->value.bits)) {
          out_.PutPacked(node->value.bits);
        } else {
          NumberBuffer buffer;
          out_.PutAscii(NumberText(node, buffer));
        }
        return true;
      case kBoolean:
        out_.PutAscii(node->value.flag ? "true" : "false");
        return true;
      case kString: {
        StringBuffer text;
        out_.PutQuoted(StringText(node, text), escape_ ? &kValueEscapes : nullptr);
        return true;
      }
      case kArray:
        if (IsLazy(node)) return WriteTape(LazyCell(node));
        out_.Put(u'[');
        if (HasCells(node)) {
          const std::uint64_t* cells = CellsOf(node);
          for (std::int32_t i = 0, count = CellCount(node); i < count; ++i) {
            if (i > 0) out_.Put(u',');
            out_.PutPacked(cells[i]);
          }
          out_.Put(u']');
          return true;
        }
        return Open(node, node->value.list, false);
      case kObject:
        if (IsLazy(node)) return WriteTape(LazyCell(node));
        OpenAt(true);
        return Open(node, ChildList(node), true);
      default:
        return true;
    }
  }

  // A lazy container straight from its cells, in document order: the frames only count the
  // children left in each open container.
  bool WriteTape(const TapeCell* cell) {
    const char16_t* texts = TapeOf(cell)->texts;
    const std::size_t base = stack_.Size();
    const EscapeTable* keys = escape_ ? &kKeyEscapes : nullptr;
    tape_.Clear();
    // The container open innermost is kept here, the ones around it on tape_.
    TapeFrame top{0, 0, false};
    bool inside = false;
    for (;;) {
      if (inside && CellKind(cell) == kArray && IsFlat(cell)) {
        // An array of no containers (a pair of coordinates) is written whole, without a frame.
        out_.Put(u'[');
        const TapeCell* end = cell + CellSpan(cell);
        for (const TapeCell* element = cell + 1; element < end; ++element) {
          if (element > cell + 1) out_.Put(u',');
          TapeScalar(element, texts);
        }
        out_.Put(u']');
        cell = end - 1;
      } else if (CellKind(cell) >= kArray) {
        const bool object = CellKind(cell) == kObject;
        OpenAt(object);
        if (inside && !tape_.Push(top)) return false;
        top = {ContainerCount(cell), 0, object};
        inside = true;
      } else {
        TapeScalar(cell, texts);
      }
      ++cell;
      if (!top.object) {
        // A run of elements that are no containers (numbers of coordinates) goes here.
        while (top.next > 0 && top.next < top.count && CellKind(cell) < kArray) {
          out_.Put(u',');
          TapeScalar(cell++, texts);
          ++top.next;
        }
      }
      // Close what is complete; then the next member or element, or the end.
      while (top.next == top.count) {
        CloseAt(top.object, top.count == 0, base + tape_.Size());
        if (tape_.Empty()) return true;
        top = tape_.Top();
        tape_.Pop();
      }
      const std::uint32_t index = top.next++;
      if (top.object && !pretty_) {
        // A parsed key is never empty.
        out_.PutKey(CellText(cell++, texts), index > 0, keys);
      } else if (top.object) {
        MemberKey(CellText(cell++, texts), static_cast<std::int32_t>(index),
                  base + tape_.Size() + 1);
      } else if (index > 0) {
        out_.Put(u',');
      }
    }
  }
  // Whether an array cell's elements are no containers (an empty one spans one cell as well).
  static bool IsFlat(const TapeCell* array) {
    const TapeCell* end = array + CellSpan(array);
    if (static_cast<std::uint32_t>(end - array) != ContainerCount(array) + 1) return false;
    for (const TapeCell* element = array + 1; element < end; ++element) {
      if (CellKind(element) >= kArray) return false;
    }
    return true;
  }
  [[gnu::always_inline]] void TapeScalar(const TapeCell* cell, const char16_t* texts) {
    switch (CellKind(cell)) {
      case kNull:
        out_.PutAscii("null");
        return;
      case kDouble:
      case kInteger:
        if (cell->head & kInlineText) {
          out_.PutPacked(cell->body);
        } else {
          out_.PutPlain(CellText(cell, texts));
        }
        return;
      case kBoolean:
        out_.PutAscii(cell->head & 0x100 ? "true" : "false");
        return;
      default:
        out_.PutQuoted(CellText(cell, texts), escape_ ? &kValueEscapes : nullptr);
        return;
    }
  }

  struct TapeFrame {
    std::uint32_t count;
    std::uint32_t next;
    bool object;
  };

  Builder& out_;
  bool pretty_;
  bool escape_;
  PodStack<Frame> stack_;
  PodStack<TapeFrame> tape_;
};

}  // namespace

bool WriteJson(const ValueNode* node, bool pretty, bool escape, std::int32_t capacity,
               std::u16string& out) {
  std::size_t reserve = capacity > 0 ? static_cast<std::size_t>(capacity) : kDefaultCapacity;
  // A whole tree is about as long as the text it was parsed from.
  if (!Parent(node)) {
    std::size_t hint = ArenaOf(node)->TextHint();
    reserve = hint + hint / 8 > reserve ? hint + hint / 8 : reserve;
  }
  Builder builder(out, reserve);
  Writer writer(builder, pretty, escape);
  return writer.Write(node);
}

}  // namespace kestrave::json::detail
