// Standard JSON read by the strict reader onto a tape: cells and texts are written into two
// blocks of the text's bound (untouched beyond what is used), which at the end are cut to their
// size; the target then refers to the tape as a lazy container.
#include "json/strict_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "json/parser.h"
#include "json/pod_stack.h"
#include "json/spans.h"
#include "json/tape.h"

namespace kestrave::json::detail {

namespace {

// The keys of an object of up to this many members are checked for a repeated one as they come
// (through a filter of a bit a print); a larger object's keys are checked at its close, by a
// table of their prints.
constexpr std::size_t kKeysCheckedAtOnce = 64;

struct TapeFrame {
  std::uint32_t cell;      // the container's cell
  std::uint32_t children;  // cells of keys and values directly inside
  std::uint32_t firstKey;  // where its keys start on the key stack
  bool object;
  std::uint64_t keyFilter;  // a bit for each key's print so far
};

// A block of a bound, to be cut to the size used: a large one is a span block of the arena
// (written into pages an earlier parse wrote when its span was kept) and is cut in place; a small
// one is the caller's buffer when it fits, else comes from the C heap, and is copied into an exact
// block of the arena.
class BoundBlock {
 public:
  // commit: the bytes usable at first (all of them for a small block); Room tells how many.
  bool Make(Arena* arena, std::size_t bound, std::size_t commit, void* local, std::size_t room) {
    bound_ = bound;
    from_ = bound > Arena::kLargeAbove ? kSpan : bound <= room ? kLocal : kHeap;
    memory_ = from_ == kSpan   ? arena->AllocateSpanBlock(bound, commit < bound ? commit : bound)
              : from_ == kHeap ? std::malloc(bound)
                               : local;
    return memory_ != nullptr;
  }
  // The block gone; a span block is kept with the pages of its first written bytes committed.
  void Release(Arena* arena, std::size_t written) {
    if (from_ == kSpan) {
      arena->TrimSpanBlock(memory_, written);
      arena->Free(memory_, bound_);
    } else if (from_ == kHeap) {
      std::free(memory_);
    }
    memory_ = nullptr;
  }
  void* Memory() const { return memory_; }
  std::size_t Room() const { return from_ == kSpan ? Arena::SpanBlockRoom(memory_) : bound_; }
  // Room made at least bytes (at most the bound); false when the system refuses.
  bool Grow(Arena* arena, std::size_t bytes) {
    return from_ == kSpan && arena->CommitSpanBlock(memory_, bytes < bound_ ? bytes : bound_);
  }
  // The first bytes of the block as a block of the arena of their size (the bound's block is
  // gone then); nullptr when memory runs out, the bound's block staying.
  void* Cut(Arena* arena, std::size_t bytes) {
    void* cut = nullptr;
    if (from_ == kSpan && bytes > Arena::kLargeAbove) {
      arena->TrimSpanBlock(memory_, bytes);
      cut = memory_;
      memory_ = nullptr;
    } else {
      if (!(cut = arena->AllocateRaw(bytes))) return nullptr;
      std::memcpy(cut, memory_, bytes);
      Release(arena, bytes);
    }
    return cut;
  }

 private:
  enum From { kLocal, kHeap, kSpan };
  void* memory_ = nullptr;
  std::size_t bound_ = 0;
  From from_ = kLocal;
};

struct KeyMark {
  std::uint64_t print;
  std::uint32_t cell;
};

class TapeSink : protected Scanner {
 public:
  TapeSink(Arena* arena, ValueNode* target, const char16_t* text, std::int32_t length,
           std::int32_t options)
      : Scanner(text, length), arena_(arena), target_(target), options_(options) {}
  ~TapeSink() {
    if (cellBlock_.Memory()) cellBlock_.Release(arena_, CellBytes(cellCount_));
    if (textBlock_.Memory()) textBlock_.Release(arena_, (used_ + 16) * sizeof(char16_t));
  }
  TapeSink(const TapeSink&) = delete;
  TapeSink& operator=(const TapeSink&) = delete;

  // The blocks of the text's bound: a cell takes at least two units of text, a text's units
  // are at most those it is read from (and eight more may be stored).
  bool Prepare() {
    // A text whose bound does not fit the address space (on 32-bit systems) is not read here.
    if (static_cast<std::uint64_t>(length_) * (sizeof(TapeCell) / 2 + sizeof(char16_t)) + 1024 >
        SIZE_MAX / 2) {
      return false;
    }
    // The texts' block is committed whole (its bound is the size of the text read), the cells'
    // block as the cells need it.
    cellBound_ = static_cast<std::uint32_t>(length_) / 2 + 2;
    const std::size_t textBound = (length_ + 16u) * sizeof(char16_t);
    if (!cellBlock_.Make(arena_, CellBytes(cellBound_), GrownSpanSize(0), localCells_,
                         sizeof localCells_) ||
        !textBlock_.Make(arena_, textBound, textBound, localTexts_, sizeof localTexts_)) {
      return false;
    }
    SetCellRoom();
    cells_ = TapeCells(static_cast<Tape*>(cellBlock_.Memory()));
    texts_ = static_cast<char16_t*>(textBlock_.Memory());
    return true;
  }
  // Gives the target the tape's root (cleared by the caller already).
  bool Finish();

 protected:
  char16_t* Room() { return texts_ + used_; }

  bool Begin(std::int32_t, bool object) {
    if (top_) ++top_->children;
    const std::uint32_t cell = cellCount_;
    if (!Push(static_cast<std::uint64_t>(object ? kObject : kArray), 0) ||
        !frames_.Push({cell, 0, static_cast<std::uint32_t>(keys_.Size()), object, 0})) {
      return false;
    }
    top_ = &frames_.Top();
    return true;
  }
  bool Key(std::int32_t, std::int32_t n) {
    TapeFrame& frame = *top_;
    ++frame.children;
    const std::uint32_t cell = cellCount_;
    const char16_t* units = Room();
    // A print of the key for the check of repeated keys: its cell, or its length and ends (the
    // check of a large object prints a long key's every unit).
    std::uint64_t print;
    if (n <= kInlineUnits) {
      const TapeCell inlined = InlineCell(kString, units, static_cast<std::uint32_t>(n));
      print = inlined.head * 0x9E3779B97F4A7C15ull ^ inlined.body * 0xC2B2AE3D27D4EB4Full;
      if (!PushCell(inlined)) return false;
    } else {
      std::uint64_t first, last;
      std::memcpy(&first, units, sizeof first);
      std::memcpy(&last, units + n - 4, sizeof last);
      print = (first ^ static_cast<std::uint64_t>(n)) * 0x9E3779B97F4A7C15ull ^
              last * 0xC2B2AE3D27D4EB4Full;
      if (!PushText(kString, units, static_cast<std::uint32_t>(n))) return false;
    }
    return NewKey(frame, cell, print);
  }
  bool String(std::int32_t g, std::int32_t n, bool escaped) {
    ++top_->children;
    if (!escaped) return PushText(kString, Room(), static_cast<std::uint32_t>(n - 2));
    // The lenient parser's decoding of the whole token, quotes included.
    std::size_t written =
        Unescape(std::u16string_view(s_ + g, static_cast<std::size_t>(n)), Room(), options_);
    return PushText(kString, Room() + 1, static_cast<std::uint32_t>(written - 2));
  }
  bool Number(std::int32_t g, std::int32_t n, std::uint64_t packed, bool isDouble) {
    ++top_->children;
    if (packed) {
      auto kind = static_cast<std::uint64_t>(PackedIsInteger(packed) ? kInteger : kDouble);
      return Push(kind | kInlineText, packed);
    }
    std::memcpy(Room(), s_ + g, static_cast<std::size_t>(n) * sizeof(char16_t));
    return PushOut(isDouble ? kDouble : kInteger, static_cast<std::uint32_t>(n));
  }
  bool Literal(std::int32_t g, std::int32_t) {
    ++top_->children;
    const char16_t c = s_[g];
    if (c == u'n') return Push(kNull, 0);
    return Push(kBoolean | (c == u't' ? 0x100u : 0u), 0);
  }
  bool End(std::int32_t) {
    const TapeFrame frame = *top_;
    frames_.Pop();
    top_ = frames_.Empty() ? nullptr : &frames_.Top();
    if (keys_.Size() - frame.firstKey > kKeysCheckedAtOnce && !NoKeyTwice(frame.firstKey)) {
      return false;
    }
    keys_.Truncate(frame.firstKey);
    TapeCell& cell = cells_[frame.cell];
    const std::uint64_t count = frame.object ? frame.children / 2 : frame.children;
    cell.head |= count << 32;
    cell.body = static_cast<std::uint64_t>(cellCount_ - frame.cell) |
                static_cast<std::uint64_t>(frame.cell) << 32;
    return true;
  }
  bool InObject() { return top_->object; }
  bool Outside() { return !top_; }
  std::uint32_t Depth() const { return static_cast<std::uint32_t>(frames_.Size()); }

 private:
  bool Push(std::uint64_t head, std::uint64_t body) { return PushCell({head, body}); }
  // Cells are copied as bytes: the units of an inline text are read as UTF-16 units elsewhere.
  bool PushCell(const TapeCell& cell) {
    if (cellCount_ == cellRoom_ && !MoreCells()) return false;
    std::memcpy(&cells_[cellCount_++], &cell, sizeof cell);
    return true;
  }
  static std::size_t CellBytes(std::uint32_t cells) {
    return sizeof(Tape) + std::size_t{cells} * sizeof(TapeCell);
  }
  void SetCellRoom() {
    const std::size_t room = (cellBlock_.Room() - sizeof(Tape)) / sizeof(TapeCell);
    cellRoom_ = room < cellBound_ ? static_cast<std::uint32_t>(room) : cellBound_;
  }
  // More room for cells, up to the bound (beyond it the text is not standard JSON).
  bool MoreCells() {
    if (cellRoom_ == cellBound_ || !cellBlock_.Grow(arena_, GrownSpanSize(CellBytes(cellRoom_)))) {
      return false;
    }
    SetCellRoom();
    return true;
  }
  // A text of n units at units (in the room): inside the cell when short, else kept in the room.
  bool PushText(std::int32_t kind, const char16_t* units, std::uint32_t n) {
    if (n > static_cast<std::uint32_t>(kInlineUnits)) {
      const auto at = static_cast<std::size_t>(units - texts_);
      if (!Push(static_cast<std::uint64_t>(kind) | std::uint64_t{n} << 32, at)) return false;
      used_ = at + n;
      return true;
    }
    return PushCell(InlineCell(kind, units, n));
  }
  // The cell of a text of up to seven units, the units beyond it zero (eight may be read).
  static TapeCell InlineCell(std::int32_t kind, const char16_t* units, std::uint32_t n) {
    const auto head = static_cast<int>(static_cast<std::uint32_t>(kind) | kInlineText | n << 4);
    TapeCell cell;
#if defined(__SSE2__)
    const __m128i lanes = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
    __m128i keep = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(n)), lanes);
    __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)), keep);
    v = _mm_insert_epi16(_mm_slli_si128(v, 2), head, 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&cell), v);
#else
    cell = {static_cast<std::uint64_t>(head), 0};
    std::memcpy(reinterpret_cast<char16_t*>(&cell) + 1, units, n * sizeof(char16_t));
#endif
    return cell;
  }
  // The n units in the room as a text cell of the kind, kept there.
  bool PushOut(std::int32_t kind, std::uint32_t n) {
    if (!Push(static_cast<std::uint64_t>(kind) | std::uint64_t{n} << 32, used_)) return false;
    used_ += n;
    return true;
  }
  // The print of a key of more than seven units: all its units, four a step.
  static std::uint64_t LongPrint(const char16_t* units, std::size_t n) {
    std::uint64_t print = n * 0x9E3779B97F4A7C15ull, word;
    for (std::size_t k = 0; k + 4 <= n; k += 4) {
      std::memcpy(&word, units + k, sizeof word);
      print = (print ^ word) * 0xC2B2AE3D27D4EB4Full;
      print ^= print >> 29;
    }
    std::memcpy(&word, units + n - 4, sizeof word);
    return (print ^ word) * 0x9E3779B97F4A7C15ull;
  }
  // Whether the key cells at a and b hold the same key. A short key is compared by the cell's
  // words as they were stored (its units beyond the key are zero), a long one by its units in
  // the text area, so no cell is read in units here.
  bool SameKey(std::uint32_t a, std::uint32_t b) const {
    const TapeCell& x = cells_[a];
    const TapeCell& y = cells_[b];
    if ((x.head | y.head) & kInlineText) return x.head == y.head && x.body == y.body;
    return CellText(&x, texts_) == CellText(&y, texts_);
  }
  // Whether the keys from first on the key stack (one object's) are all different: each is put
  // into an open table by a print of all its units, and compared with the keys of its print
  // already there. The prints replace the marks' ones.
  bool NoKeyTwice(std::size_t first) {
    const std::size_t count = keys_.Size() - first;
    std::size_t size = 64;
    while (size < 2 * count) size *= 2;
    if (!slots_.Reserve(size)) return false;
    slots_.Truncate(0);
    for (std::size_t k = 0; k < size; ++k) slots_.Push(0);  // 0: empty, else the key's index + 1
    for (std::size_t k = first; k < keys_.Size(); ++k) {
      KeyMark& mark = keys_.At(k);
      const std::u16string_view key = CellText(&cells_[mark.cell], texts_);
      if (key.size() > static_cast<std::size_t>(kInlineUnits)) {
        mark.print = LongPrint(key.data(), key.size());
      }
      std::size_t slot = static_cast<std::size_t>(mark.print >> 32) & (size - 1);
      for (; slots_.At(slot); slot = (slot + 1) & (size - 1)) {
        const KeyMark& other = keys_.At(slots_.At(slot) - 1);
        if (other.print == mark.print && SameKey(other.cell, mark.cell)) {
          return false;
        }
      }
      slots_.At(slot) = static_cast<std::uint32_t>(k + 1);
    }
    return true;
  }
  // A key just pushed at cell, with its print: false when the object has it already.
  bool NewKey(TapeFrame& frame, std::uint32_t cell, std::uint64_t print) {
    const std::uint64_t bit = std::uint64_t{1} << (print >> 58);
    if ((frame.keyFilter & bit) && keys_.Size() - frame.firstKey < kKeysCheckedAtOnce) {
      for (std::size_t k = frame.firstKey; k < keys_.Size(); ++k) {
        const KeyMark& mark = keys_.At(k);
        if (mark.print == print && SameKey(mark.cell, cell)) return false;
      }
    }
    frame.keyFilter |= bit;
    return keys_.Push({print, cell});
  }

  Arena* arena_;
  ValueNode* target_;
  std::int32_t options_;
  BoundBlock cellBlock_;
  BoundBlock textBlock_;
  // The blocks of a short text (an answer of the host) on the stack: no heap for them.
  static constexpr std::size_t kLocalUnits = 512;
  alignas(16) unsigned char localCells_[sizeof(Tape) + (kLocalUnits / 2 + 2) * sizeof(TapeCell)];
  alignas(16) unsigned char localTexts_[(kLocalUnits + 16) * sizeof(char16_t)];
  TapeCell* cells_ = nullptr;
  std::uint32_t cellCount_ = 0;
  std::uint32_t cellRoom_ = 0;   // cells usable now
  std::uint32_t cellBound_ = 0;  // cells the text can need at most
  char16_t* texts_ = nullptr;
  std::size_t used_ = 0;
  PodStack<TapeFrame, 16> frames_;
  TapeFrame* top_ = nullptr;  // the frame on top of frames_
  PodStack<KeyMark, 32> keys_;
  PodStack<std::uint32_t> slots_;  // the table of NoKeyTwice
};

bool TapeSink::Finish() {
  const std::int32_t kind = CellKind(&cells_[0]);
  if (ContainerCount(&cells_[0]) == 0) {
    // An empty root is what the lenient parser makes of it: the target as it is, or a new
    // container of the kind.
    if (Kind(target_) == kind) return true;
    return kind == kObject ? ToObject(arena_, target_) : ToArray(arena_, target_);
  }
  const std::size_t textBytes = used_ * sizeof(char16_t);
  void* texts = textBytes ? textBlock_.Cut(arena_, textBytes) : nullptr;
  if (textBytes && !texts) return false;
  const std::size_t bytes = sizeof(Tape) + cellCount_ * sizeof(TapeCell);
  auto* tape = static_cast<Tape*>(cellBlock_.Cut(arena_, bytes));
  if (!tape) {
    arena_->Free(texts, textBytes);
    return false;
  }
  tape->arena = arena_;
  tape->references = 1;
  tape->cellCount = cellCount_;
  tape->bytes = bytes;
  tape->texts = static_cast<const char16_t*>(texts);
  tape->textBytes = textBytes;
  tape->keys = nullptr;
  SetKind(target_, kind);
  MakeLazy(target_, TapeCells(tape));
  return true;
}

}  // namespace

bool ReadStrict(Arena* arena, ValueNode* target, std::u16string_view text, std::int32_t options) {
  ClearValue(arena, target);
  StrictReader<TapeSink> reader(arena, target, text.data(), static_cast<std::int32_t>(text.size()),
                                options);
  return reader.Prepare() && reader.Read() && reader.Finish();
}

}  // namespace kestrave::json::detail
