#include "json/parser.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/copy.h"
#include "json/pod_stack.h"

namespace kestrave::json::detail {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kNoTarget = -2;
constexpr std::int32_t kNoMemory = -3;
constexpr std::int32_t kStructure = -4;
constexpr std::int32_t kUnclosed = -5;
constexpr std::int32_t kBadToken = -6;
constexpr std::int32_t kOpenString = -7;

constexpr std::int32_t kExpectKey = 1;
constexpr std::int32_t kExpectValue = 2;
constexpr std::int32_t kAfterNested = 3;

constexpr std::size_t kFirstStack = 1024;
constexpr std::size_t kKeyCacheSize = 512;

// Four UTF-16 units in a 64-bit word: whether one of them is 0.
constexpr std::uint64_t kLowUnits = 0x0001000100010001ull;
constexpr std::uint64_t kHighBits = 0x8000800080008000ull;
inline bool HasZeroUnit(std::uint64_t word) {
  return ((word - kLowUnits) & ~word & kHighBits) != 0;
}

inline bool IsBlank(std::uint32_t c) { return c == 32 || c == 9 || c == 10 || c == 13; }

// What a unit means while a token is scanned, outside strings. Units of 128 and above are
// ordinary.
enum Class : unsigned char {
  kOrdinary,
  kBlankUnit,
  kQuoteUnit,
  kEscape,
  kOpener,
  kCloser,
  kComma,
  kColon
};

struct ClassTable {
  Class of[128] = {};
  constexpr explicit ClassTable(char16_t closer, bool colon) {
    of[9] = of[10] = of[13] = of[32] = kBlankUnit;
    of[u'"'] = of[u'\''] = kQuoteUnit;
    of[u'\\'] = kEscape;
    of[u'{'] = of[u'['] = kOpener;
    of[closer] = kCloser;
    of[u','] = kComma;
    if (colon) of[u':'] = kColon;
  }
  Class operator[](char16_t c) const { return c < 128 ? of[c] : kOrdinary; }
};

constexpr ClassTable kInArray(u']', false);
constexpr ClassTable kInObject(u'}', true);

// Units of a number token: digits, '.', exponents, signs, and the skipped units up to 32.
enum NumberUnit : unsigned char { kNotNumber, kDigit, kDot, kExponent, kSign, kSkipped };

struct NumberTable {
  NumberUnit of[128] = {};
  constexpr NumberTable() {
    for (int c = 0; c <= 32; ++c) of[c] = kSkipped;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    of[u'.'] = kDot;
    of[u'e'] = of[u'E'] = kExponent;
    of[u'+'] = of[u'-'] = kSign;
  }
};

constexpr NumberTable kNumberUnits;
inline bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A pair of hexadecimal units, read up to its first non-hexadecimal unit.
unsigned HexPair(char16_t first, char16_t second) {
  int high = HexDigit(first);
  if (high < 0) return 0;
  int low = HexDigit(second);
  return low < 0 ? static_cast<unsigned>(high) : static_cast<unsigned>(high * 16 + low);
}

// Whether length units at a and b agree; four units a step.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t length) {
  std::size_t k = 0;
  for (std::uint64_t x, y; k + 4 <= length; k += 4) {
    std::memcpy(&x, a + k, sizeof x);
    std::memcpy(&y, b + k, sizeof y);
    if (x != y) return false;
  }
  for (; k < length; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool Matches(const char16_t* units, std::int32_t n, const char* word) {
  std::int32_t k = 0;
  for (; word[k]; ++k) {
    if (k >= n || units[k] != static_cast<char16_t>(word[k])) return false;
  }
  return k == n;
}

// Whether the four units at units are all digits: a unit outside '0'..'9' sets its lane's top
// bit in one of the two differences (a borrow only spreads from such a lane).
bool AllDigits(const char16_t* units) {
  std::uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return !(((word - kLowUnits * u'0') | (kLowUnits * u'9' - word)) & kHighBits);
}

// The lenient number check over n units, copying them to out as it goes; sets *isDouble for
// tokens that read as doubles.
bool CopyNumber(const char16_t* units, std::int32_t n, char* out, bool* isDouble) {
  if (n == 0) return false;
  int dots = 0, exponents = 0, signs = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (k + 4 <= n && AllDigits(units + k)) {  // runs of digits four units at a time
      for (int d = 0; d < 4; ++d) out[k + d] = static_cast<char>(units[k + d]);
      k += 3;
      continue;
    }
    char16_t c = units[k];
    out[k] = static_cast<char>(c);
    if (c >= u'0' && c <= u'9') continue;
    switch (c < 128 ? kNumberUnits.of[c] : kNotNumber) {
      case kDot:
        ++dots;
        break;
      case kExponent:
        if (k == 0) return false;
        ++exponents;
        break;
      case kSign:
        signs += k > 0;  // a leading sign is free
        break;
      case kSkipped:
        break;
      default:
        return false;
    }
  }
  if (dots > 1 || exponents > 1 || signs > 1) return false;
  *isDouble = dots || exponents || signs;
  return true;
}

// Longest number token the array reader copies in the same pass as it finds its end.
constexpr std::int32_t kShortNumber = 32;

// A number token of under kShortNumber units (of the available ones), ended by a unit that is
// none of a number's, and good by CopyNumber's check: its length, its units copied to out and
// *isDouble set. 0 for anything else, which the general reader takes.
std::int32_t ScanShortNumber(const char16_t* units, std::int32_t available, char* out,
                             bool* isDouble) {
  std::int32_t limit = available < kShortNumber ? available : kShortNumber, k = 0;
  int dots = 0, exponents = 0, signs = 0;
  for (bool inside = true; inside && k < limit;) {
    if (k + 4 <= limit && AllDigits(units + k)) {
      for (int d = 0; d < 4; ++d) out[k + d] = static_cast<char>(units[k + d]);
      k += 4;
      continue;
    }
    char16_t c = units[k];
    switch (c < 128 ? kNumberUnits.of[c] : kNotNumber) {
      case kDigit:
        break;
      case kDot:
        ++dots;
        break;
      case kExponent:
        exponents += k > 0 ? 1 : 2;  // a leading exponent fails the check
        break;
      case kSign:
        signs += k > 0;
        break;
      default:
        inside = false;
        continue;
    }
    out[k++] = static_cast<char>(c);
  }
  if (k == 0 || k >= limit) return 0;
  if (dots > 1 || exponents > 1 || signs > 1) return 0;
  *isDouble = dots || exponents || signs;
  return k;
}

// The value of the four digit units at units (see AllDigits).
std::uint32_t FourDigits(const char16_t* units) {
  return (units[0] - u'0') * 1000u + (units[1] - u'0') * 100u + (units[2] - u'0') * 10u +
         (units[3] - u'0');
}

// Reads the run of digits at units[k] on into *digits (as decimal digits appended to it), eight
// or four at a time where it can: a digit at a time, each step waits for the one before.
// Returns where the run ends. Digits beyond 18 in all make *digits meaningless, not undefined.
std::int32_t ReadDigits(const char16_t* units, std::int32_t k, std::int32_t available,
                        std::uint64_t* digits) {
  std::uint64_t value = *digits;
#if defined(__SSE2__)
  while (k + 8 <= available) {
    __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k)),
                              _mm_set1_epi16(u'0'));
    __m128i in = _mm_and_si128(_mm_cmpgt_epi16(d, _mm_set1_epi16(-1)),
                               _mm_cmplt_epi16(d, _mm_set1_epi16(10)));
    if (_mm_movemask_epi8(in) != 0xffff) break;
    // Pairs, then pairs of pairs: four values of two digits, two of four.
    __m128i pairs = _mm_madd_epi16(d, _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10));
    __m128i quads = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs),
                                   _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(quads));
    auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(quads, 4)));
    value = value * 100000000 + (high * 10000 + low);
    k += 8;
  }
#endif
  for (; k + 4 <= available && AllDigits(units + k); k += 4) {
    value = value * 10000 + FourDigits(units + k);
  }
  for (; k < available && units[k] >= u'0' && units[k] <= u'9'; ++k) {
    value = value * 10 + (units[k] - u'0');
  }
  *digits = value;
  return k;
}

// A number token of the form a packed number keeps (see PackNumber) at units, ended by a unit
// that is none of a number's (a blank may be one): its length, *packed set. 0 for any other.
std::int32_t ScanPlainNumber(const char16_t* units, std::int32_t available, std::uint64_t* packed) {
  const bool negative = units[0] == u'-';
  std::uint64_t digits = 0;
  const std::int32_t wholeStart = negative;
  std::int32_t k = ReadDigits(units, wholeStart, available, &digits);
  const std::int32_t whole = k - wholeStart;
  if (whole == 0 || (whole > 1 && units[wholeStart] == u'0')) return 0;
  std::int32_t fraction = 0;
  if (k < available && units[k] == u'.') {
    const std::int32_t fractionStart = ++k;
    k = ReadDigits(units, k, available, &digits);
    fraction = k - fractionStart;
    if (fraction == 0) return 0;
  }
  if (k < available && units[k] < 128) {
    NumberUnit next = kNumberUnits.of[units[k]];
    if (next != kNotNumber && next != kSkipped) return 0;
  }
  if (static_cast<unsigned>(whole + fraction) > kPackedMaxDigits || digits >= kPackedDigitLimit) {
    return 0;
  }
  *packed = MakePacked(digits, static_cast<unsigned>(fraction), negative);
  return k;
}

#if defined(__SSE2__)
// How many of the eight units at units, from the first on, lie in '-'..'9' (a number's units
// but for exponents and '+').
inline std::int32_t NumberUnits(const char16_t* units) {
  // Unsigned range check by signed compare: shifted by 0x8000, '-' becomes the least value.
  const __m128i shift = _mm_set1_epi16(static_cast<short>(0x8000 - u'-'));
  const __m128i bound = _mm_set1_epi16(static_cast<short>(-0x8000 + (u'9' - u'-' + 1)));
  __m128i v = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)), shift);
  unsigned inside = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi16(v, bound)));
  return static_cast<std::int32_t>(__builtin_ctz(~inside)) / 2;
}
#endif

struct Frame {
  ValueNode* node;
  std::int32_t state;
  std::size_t firstChild;  // where the container's pending children start
};

struct CachedKey {
  std::int32_t hash;
  std::uint32_t length;
  const char16_t* text;
};

class Parser {
 public:
  Parser(Arena* arena, ValueNode* target, const char16_t* text, std::int32_t length,
         std::int32_t options)
      : arena_(arena), target_(target), s_(text), length_(length), options_(options) {}
  ~Parser() {
    ReleaseKeys();
    std::free(scratch_);
  }

  std::int32_t Run(std::int32_t* errorPosition);

 private:
  std::int32_t Open(std::int32_t i, std::int32_t kind);
  std::int32_t Step(std::int32_t& i);
  std::int32_t StepOutside(std::int32_t& i);
  std::int32_t StepArray(std::int32_t& i);
  std::int32_t StepObject(std::int32_t& i);
  bool PlainMember(std::int32_t& i, std::int32_t* code);
  // Not inlined: inside StepArray it slowed the other documents' arrays by some 5 %.
  [[gnu::noinline]] bool ShortNumber(std::int32_t& i, ValueNode* array, std::int32_t* code);
  std::int32_t StoreNumber(std::int32_t g, const char* chars, std::int32_t n, bool isDouble,
                           ValueNode* array);
  std::int32_t StorePacked(std::int32_t g, std::uint64_t packed, ValueNode* array);
  std::int32_t Store(std::int32_t g, std::int32_t n, bool escaped, ValueNode* container);
  ValueNode* MakeValue(std::int32_t g, std::int32_t n, bool escaped, std::int32_t* code);
  bool FillScalar(ValueNode* node, std::int32_t g, std::int32_t n, bool escaped,
                  std::int32_t* code);
  bool PendingKey(KeyRef* key);
  // A key the cache lacks: made and put into its slot. Kept apart from the lookup, which every
  // member runs, as only the first use of a key comes here.
  [[gnu::noinline]] bool CacheKey(std::uint32_t slot, std::u16string_view units);
  bool AddPending(ValueNode* container, ValueNode* node);
  std::int32_t Close(std::int32_t i);
  void FreePending();
  void ReleaseKeys();
  char16_t* Scratch();
  // A detached node of the kind without value; every field written, no zero-fill needed.
  ValueNode* NewParsedNode(std::int32_t kind) {
    auto* node = static_cast<ValueNode*>(arena_->AllocateRaw(sizeof(ValueNode)));
    if (node) {
      node->key = nullptr;
      node->parentAndKind = static_cast<std::uintptr_t>(kind);
      node->link.arena = arena_;
      node->value.bits = 0;
    }
    return node;
  }
  std::int32_t Fail(std::int32_t code, std::int32_t position) {
    errorPos_ = position;
    return code;
  }
  // Scans a string from its opening quote at i to behind its closing quote; false when the text
  // ends first. Escapes are passed over by their width and noted in *escaped.
  bool ScanString(std::int32_t& i, bool* escaped) const {
    char16_t quote = s_[i++];
    const std::uint64_t quotes = kLowUnits * quote, backslashes = kLowUnits * u'\\';
    while (i + 4 <= length_) {
      std::uint64_t word;
      std::memcpy(&word, s_ + i, sizeof word);
      if (HasZeroUnit(word ^ quotes) || HasZeroUnit(word ^ backslashes)) break;
      i += 4;
    }
    while (i < length_) {
      char16_t c = s_[i];
      if (c == quote) {
        ++i;
        return true;
      }
      if (c == u'\\') {
        i += EscapeWidth(i);
        *escaped = true;
        continue;
      }
      ++i;
    }
    return false;
  }
  // The end of the run of ordinary units that starts at i. With SSE2, the units of numbers
  // ('-' to '9', all ordinary) go eight at a time first.
  std::int32_t SkipOrdinary(std::int32_t i, const ClassTable& table) const {
    std::int32_t from = i;
#if defined(__SSE2__)
    for (std::int32_t run = 8; run == 8 && i + 8 <= length_; i += run) run = NumberUnits(s_ + i);
#endif
    if (i == from) ++i;
    while (i < length_ && table[s_[i]] == kOrdinary) ++i;
    return i;
  }
  // The first unit from i on that is no blank, one unit a step (the few blanks in a member).
  std::int32_t SkipSomeBlanks(std::int32_t i) const {
    while (i < length_ && IsBlank(s_[i])) ++i;
    return i;
  }
  // The first unit from i on that is no blank (runs of spaces four at a time).
  std::int32_t SkipBlanks(std::int32_t i) const {
    constexpr std::uint64_t kSpaces = kLowUnits * u' ';
    // Indentation: eight spaces a round while it lasts.
    for (std::uint64_t words[2]; i + 8 <= length_; i += 8) {
      std::memcpy(words, s_ + i, sizeof words);
      if (words[0] != kSpaces) break;
      if (words[1] != kSpaces) {
        i += 4;
        break;
      }
    }
    while (i < length_) {
      std::uint64_t word;
      if (i + 4 <= length_ && (std::memcpy(&word, s_ + i, sizeof word), word == kSpaces)) {
        i += 4;
      } else if (IsBlank(s_[i])) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }
  // Width of the escape starting at i, kept inside the text.
  std::int32_t EscapeWidth(std::int32_t i) const {
    std::int32_t width = (i + 1 < length_ && s_[i + 1] == u'u') ? 6 : 2;
    return width < length_ - i ? width : length_ - i;
  }

  Arena* arena_;
  ValueNode* target_;
  const char16_t* s_;
  std::int32_t length_;
  std::int32_t options_;
  PodStack<Frame> stack_;
  PodStack<PendingChild> children_;
  std::int32_t keyStart_ = -1;
  std::int32_t keyLength_ = 0;
  bool keyEscaped_ = false;
  std::int32_t errorPos_ = 0;
  char16_t* scratch_ = nullptr;
  // The keys this parse made; each has one user for the parse, given back at its end.
  CachedKey keys_[kKeyCacheSize] = {};
  std::uint16_t filled_[kKeyCacheSize];  // the slots of keys_ in use, each once
  std::uint32_t filledCount_ = 0;
  PodStack<const char16_t*> retired_;
};

char16_t* Parser::Scratch() {
  if (!scratch_) {
    scratch_ = static_cast<char16_t*>(std::malloc((length_ + 2u) * sizeof(char16_t)));
  }
  return scratch_;
}

std::int32_t Parser::Run(std::int32_t* errorPosition) {
  if (!stack_.Reserve(kFirstStack)) return kNoMemory;
  ClearValue(arena_, target_);
  std::int32_t code = kOk;
  for (std::int32_t i = SkipBlanks(0); i < length_ && code == kOk; i = SkipBlanks(i + 1)) {
    std::uint32_t c = s_[i];
    if (c == u'{') {
      code = Open(i, kObject);
    } else if (c == u'[') {
      code = Open(i, kArray);
    } else {
      code = Step(i);
    }
  }
  if (code == kOk && !stack_.Empty()) code = Fail(kUnclosed, length_ + 1);
  if (code != kOk) {
    FreePending();
    ClearValue(arena_, target_);
    *errorPosition = errorPos_;
  }
  return code;
}

std::int32_t Parser::Open(std::int32_t i, std::int32_t kind) {
  std::int32_t state = kind == kObject ? kExpectKey : kExpectValue;
  if (stack_.Empty()) {
    if (Kind(target_) != kind) {
      bool made = kind == kObject ? ToObject(arena_, target_) : ToArray(arena_, target_);
      if (!made) return Fail(kNoMemory, i);
    }
    return stack_.Push({target_, state, children_.Size()}) ? kOk : Fail(kNoMemory, i);
  }
  Frame& top = stack_.Top();
  if (top.state != kExpectValue) return Fail(kStructure, i);
  if (Kind(top.node) == kObject && (keyStart_ < 0 || keyLength_ <= 0)) {
    return Fail(kStructure, i);
  }
  ValueNode* container = top.node;
  // The container gets its storage when it closes, sized for its children.
  ValueNode* node = NewParsedNode(kind);
  if (!node) return Fail(kNoMemory, i);
  if (!AddPending(container, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, i);
  }
  return stack_.Push({node, state, children_.Size()}) ? kOk : Fail(kNoMemory, i);
}

std::int32_t Parser::Step(std::int32_t& i) {
  if (stack_.Empty()) return StepOutside(i);
  for (;;) {
    std::int32_t code = Kind(stack_.Top().node) == kArray ? StepArray(i) : StepObject(i);
    if (code != kOk || i >= length_ || s_[i] != u',') return code;
    // A comma ended the element or member: go on with the next one here, as the main loop
    // would, and leave brackets and braces to it.
    std::int32_t next = SkipBlanks(i + 1);
    if (next >= length_ || s_[next] == u'{' || s_[next] == u'[') {
      i = next - 1;
      return kOk;
    }
    i = next;
  }
}

std::int32_t Parser::StepOutside(std::int32_t& i) {
  if (options_ & kSkipOutside) return kOk;
  std::int32_t code = Store(0, length_, true, nullptr);
  // The whole text is the value: a bracket or brace behind this unit lies inside a string, as
  // in "{", and opens nothing.
  i = length_ - 1;
  return code;
}

std::int32_t Parser::StepArray(std::int32_t& i) {
  Frame& top = stack_.Top();
  ValueNode* array = top.node;
  if (top.state == kAfterNested) {
    top.state = kExpectValue;
    if (s_[i] == u',') return kOk;
  }
  // The token runs from g, its first non-blank unit, to its last: n, blanks inside included.
  std::int32_t g = i, n = 0;
  bool open = false, escaped = false;
  while (i < length_) {
    char16_t c = s_[i];
    switch (kInArray[c]) {
      case kOrdinary: {
        std::int32_t code = kOk;
        if (n == 0 && ShortNumber(i, array, &code)) return code;
        i = SkipOrdinary(i, kInArray);
        n = i - g;
        continue;
      }
      case kBlankUnit:
        ++i;
        if (n == 0) g = i;
        continue;
      case kQuoteUnit:
        open = !ScanString(i, &escaped);
        n = i - g;
        continue;
      case kEscape:
        i += EscapeWidth(i);
        n = i - g;
        escaped = true;
        continue;
      case kOpener:
        if (n == 0) return Open(i, c == u'{' ? kObject : kArray);
        return Fail(kBadToken, g);
      case kCloser: {
        std::int32_t code = n == 0 ? kOk : Store(g, n, escaped, array);
        return code == kOk ? Close(i) : code;
      }
      default:  // the comma
        break;
    }
    break;
  }
  if (open) return Fail(kOpenString, g);
  if (n == 0) return kOk;
  return Store(g, n, escaped, array);
}

std::int32_t Parser::StepObject(std::int32_t& i) {
  Frame& top = stack_.Top();
  ValueNode* object = top.node;
  if (top.state == kAfterNested) {
    top.state = kExpectKey;
    if (s_[i] == u',') return kOk;
  }
  if (top.state != kExpectKey) return Fail(kStructure, i);
  if (std::int32_t plain = kOk; PlainMember(i, &plain)) return plain;
  keyStart_ = i;
  keyLength_ = 0;
  keyEscaped_ = false;
  bool keyClosed = false, readingKey = true, closed = false, escaped = false, open = false;
  // Key and value run from their first non-blank unit to their last, blanks inside included.
  std::int32_t g = 0, n = 0;
  while (i < length_) {
    char16_t c = s_[i];
    std::int32_t width = 1;
    switch (kInObject[c]) {
      case kOrdinary: {
        if (readingKey && keyClosed) return Fail(kStructure, i);
        i = SkipOrdinary(i, kInObject);
        (readingKey ? keyLength_ : n) = i - (readingKey ? keyStart_ : g);
        continue;
      }
      case kBlankUnit:
        ++i;
        if (readingKey && keyLength_ == 0) keyStart_ = i;
        if (!readingKey && n == 0) g = i;
        continue;
      case kQuoteUnit: {
        if (readingKey) {
          if (keyLength_ > 0) return Fail(kStructure, i);
          keyStart_ = i + 1;
          open = !ScanString(i, &keyEscaped_);
          keyLength_ = i - keyStart_ - (open ? 0 : 1);
          keyClosed = !open;
        } else {
          open = !ScanString(i, &escaped);
          n = i - g;
        }
        continue;
      }
      case kColon:
        if (!readingKey) break;
        if (keyLength_ == 0) return Fail(kStructure, i);
        ++i;
        g = i;
        stack_.Top().state = kExpectValue;
        readingKey = false;
        n = 0;
        continue;
      case kOpener:
        if (n == 0) return Open(i, c == u'{' ? kObject : kArray);
        return Fail(kBadToken, g);
      case kCloser:
        closed = true;
        if (keyLength_ == 0) return Close(i);
        break;
      case kComma:
        break;
      case kEscape:
        width = EscapeWidth(i);
        (readingKey ? keyEscaped_ : escaped) = true;
        break;
      default:
        break;
    }
    if (closed || c == u',') break;
    // An ordinary unit (a colon in a value, an escape, anything else).
    if (readingKey && keyClosed) return Fail(kStructure, i);
    i += width;
    (readingKey ? keyLength_ : n) = i - (readingKey ? keyStart_ : g);
  }
  if (keyLength_ > 0 && n == 0) return Fail(kBadToken, g);
  if (open) return Fail(kOpenString, keyLength_ > 0 ? keyStart_ : g);
  if (!closed) stack_.Top().state = kExpectKey;
  std::int32_t code = Store(g, n, escaped, object);
  keyStart_ = -1;
  return code == kOk && closed ? Close(i) : code;
}

// The usual member, a quoted key, a colon and a string, a plain token or an opener, read
// straight with blanks between; false, with nothing changed, for any other member, which the
// unit by unit reader in StepObject takes.
bool Parser::PlainMember(std::int32_t& i, std::int32_t* code) {
  std::int32_t at = i;
  if (!IsQuote(s_[at])) return false;
  keyStart_ = at + 1;
  keyEscaped_ = false;
  if (!ScanString(at, &keyEscaped_)) return false;
  keyLength_ = at - keyStart_ - 1;
  at = SkipSomeBlanks(at);
  if (keyLength_ == 0 || at >= length_ || s_[at] != u':') return false;
  std::int32_t g = SkipSomeBlanks(at + 1), end = g;
  if (g >= length_) return false;
  char16_t c = s_[g];
  bool escaped = false;
  if (kInObject[c] == kOpener) {
    stack_.Top().state = kExpectValue;
    i = g;
    *code = Open(g, c == u'{' ? kObject : kArray);
    return true;
  }
  if (IsQuote(c) ? !ScanString(end, &escaped) : kInObject[c] != kOrdinary) return false;
  if (!IsQuote(c)) end = SkipOrdinary(g, kInObject);
  at = SkipSomeBlanks(end);
  if (at >= length_ || (s_[at] != u',' && s_[at] != u'}')) return false;
  i = at;
  stack_.Top().state = s_[at] == u',' ? kExpectKey : kExpectValue;
  *code = Store(g, end - g, escaped, stack_.Top().node);
  keyStart_ = -1;
  if (*code == kOk && s_[at] == u'}') *code = Close(at);
  return true;
}

// A short number element at i (see ScanShortNumber) with only blanks up to its ',' or ']',
// stored, its array closed at a ']'; false, with nothing changed, for any other element.
bool Parser::ShortNumber(std::int32_t& i, ValueNode* array, std::int32_t* code) {
  char16_t c = s_[i];
  if (!((c >= u'0' && c <= u'9') || c == u'-')) return false;
  std::uint64_t packed = 0;
  char chars[kShortNumber];
  bool isDouble = false;
  std::int32_t n = ScanPlainNumber(s_ + i, length_ - i, &packed);
  if (n == 0) n = ScanShortNumber(s_ + i, length_ - i, chars, &isDouble);
  if (n == 0) return false;
  std::int32_t g = i, at = SkipBlanks(i + n);
  if (at >= length_ || (s_[at] != u',' && s_[at] != u']')) return false;
  i = at;
  *code = packed ? StorePacked(g, packed, array) : StoreNumber(g, chars, n, isDouble, array);
  if (*code == kOk && s_[i] == u']') *code = Close(i);
  return true;
}

// Stores the checked number text of n chars, the token at g, into array: what Store does.
std::int32_t Parser::StoreNumber(std::int32_t g, const char* chars, std::int32_t n, bool isDouble,
                                 ValueNode* array) {
  ValueNode* node = NewParsedNode(isDouble ? kDouble : kInteger);
  if (!node) return Fail(kNoMemory, g);
  if (!StoreNumberLiteral(arena_, node, std::string_view(chars, static_cast<std::size_t>(n)))) {
    arena_->Free(node, sizeof(ValueNode));
    return Fail(kNoMemory, g);
  }
  if (!AddPending(array, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

std::int32_t Parser::StorePacked(std::int32_t g, std::uint64_t packed, ValueNode* array) {
  ValueNode* node = NewParsedNode(PackedIsInteger(packed) ? kInteger : kDouble);
  if (!node) return Fail(kNoMemory, g);
  node->value.bits = packed;
  if (!AddPending(array, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

std::int32_t Parser::Store(std::int32_t g, std::int32_t n, bool escaped, ValueNode* container) {
  std::int32_t code = kOk;
  if (!container) {
    ClearValue(arena_, target_);
    if (!FillScalar(target_, g, n, escaped, &code)) ClearValue(arena_, target_);
    return code;
  }
  ValueNode* node = MakeValue(g, n, escaped, &code);
  if (!node) return code;
  if (!AddPending(container, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

ValueNode* Parser::MakeValue(std::int32_t g, std::int32_t n, bool escaped, std::int32_t* code) {
  ValueNode* node = NewParsedNode(kNull);
  if (!node) {
    *code = Fail(kNoMemory, g);
    return nullptr;
  }
  if (!FillScalar(node, g, n, escaped, code)) {
    FreeSubtree(arena_, node);
    return nullptr;
  }
  return node;
}

// Gives node (without value) the value of the token of n units at g.
bool Parser::FillScalar(ValueNode* node, std::int32_t g, std::int32_t n, bool escaped,
                        std::int32_t* code) {
  if (n <= 0) return *code = Fail(kBadToken, g), false;
  const char16_t* token = s_ + g;
  if (IsQuote(token[0])) {
    if (n < 2 || token[n - 1] != token[0]) return *code = Fail(kBadToken, g), false;
    std::u16string_view body(token + 1, static_cast<std::size_t>(n - 2));
    char16_t* out = nullptr;
    if (escaped) {
      char16_t* buffer = Scratch();
      if (!buffer) return *code = Fail(kNoMemory, g), false;
      std::size_t written = Unescape(std::u16string_view(token, n), buffer, options_);
      body = std::u16string_view(buffer + 1, written >= 2 ? written - 2 : 0);
    }
    out = NewText(arena_, body.data(), body.size(), 0);
    if (!out) return *code = Fail(kNoMemory, g), false;
    SetKind(node, kString);
    node->value.text = out;
    return true;
  }
  if (token[0] == u'n' && Matches(token, n, "null")) {
    SetKind(node, kNull);
    return true;
  }
  if ((token[0] == u't' && Matches(token, n, "true")) ||
      (token[0] == u'f' && Matches(token, n, "false"))) {
    SetKind(node, kBoolean);
    node->value.flag = token[0] == u't';
    return true;
  }
  // The usual number is kept packed; any other is checked over its text's copy as it is made
  // (a number text is ASCII).
  if (std::uint64_t packed; ScanPlainNumber(token, n, &packed) == n) {
    SetKind(node, PackedIsInteger(packed) ? kInteger : kDouble);
    node->value.bits = packed;
    return true;
  }
  char* number = NewNumberBlock(arena_, static_cast<std::size_t>(n));
  if (!number) return *code = Fail(kNoMemory, g), false;
  bool isDouble = false;
  if (!CopyNumber(token, n, number, &isDouble)) {
    FreeNumberText(arena_, number);
    return *code = Fail(kBadToken, g), false;
  }
  SetKind(node, isDouble ? kDouble : kInteger);
  node->value.number = number;
  return true;
}

bool Parser::PendingKey(KeyRef* key) {
  std::u16string_view units(s_ + keyStart_, static_cast<std::size_t>(keyLength_));
  if (keyEscaped_) {
    char16_t* buffer = Scratch();
    if (!buffer) return false;
    units = std::u16string_view(buffer, Unescape(units, buffer, options_));
  }
  // The cache is looked up by length and end units, so a repeated key is not hashed again.
  std::size_t length = units.size();
  std::uint32_t print =
      length ? static_cast<std::uint32_t>(length * 31 + units[0] * 7u + units[length - 1]) : 0;
  std::uint32_t slot = print % kKeyCacheSize;
  CachedKey& cached = keys_[slot];
  if (!cached.text || cached.length != length || !SameUnits(cached.text, units.data(), length)) {
    if (!CacheKey(slot, units)) return false;
  }
  std::int32_t hash = cached.hash;
  *key = KeyRef{cached.text, static_cast<std::uint32_t>(units.size()), hash, cached.text};
  return true;
}

bool Parser::CacheKey(std::uint32_t slot, std::u16string_view units) {
  CachedKey& cached = keys_[slot];
  std::int32_t hash = HashKey(units.data(), units.size());
  const char16_t* text = NewKey(arena_, units.data(), units.size(), hash, true);
  if (!text) return false;
  // The key put out of its slot may still be waiting for its container: it is given back
  // when the parse ends, with the ones in the cache.
  if (!cached.text) {
    filled_[filledCount_++] = static_cast<std::uint16_t>(slot);
  } else if (!retired_.Push(cached.text)) {
    FreeKey(arena_, text);
    return false;
  }
  cached = {hash, static_cast<std::uint32_t>(units.size()), text};
  return true;
}

bool Parser::AddPending(ValueNode* container, ValueNode* node) {
  PendingChild child{node, {}};
  if (Kind(container) == kObject) {
    if (!PendingKey(&child.key)) return false;
    keyStart_ = -1;
  }
  return children_.Push(child);
}

// The container on top closes at i: it takes its pending children.
std::int32_t Parser::Close(std::int32_t i) {
  Frame frame = stack_.Top();
  std::size_t count = children_.Size() - frame.firstChild;
  PendingChild* first = count ? &children_.At(frame.firstChild) : nullptr;
  // The target keeps what it had: {} into a fresh document leaves an object without storage.
  bool keep = count == 0 && frame.node == target_;
  if (!keep && count == 0 && Kind(frame.node) == kArray) {
    frame.node->value.list = SharedEmptyList();
  } else if (!keep && !AdoptChildren(arena_, frame.node, first, static_cast<std::int32_t>(count))) {
    return Fail(kNoMemory, i);
  }
  children_.Truncate(frame.firstChild);
  stack_.Pop();
  if (!stack_.Empty()) stack_.Top().state = kAfterNested;
  return kOk;
}

void Parser::ReleaseKeys() {
  for (std::uint32_t k = 0; k < filledCount_; ++k) FreeKey(arena_, keys_[filled_[k]].text);
  for (std::size_t k = 0; k < retired_.Size(); ++k) FreeKey(arena_, retired_.At(k));
}

void Parser::FreePending() {
  for (std::size_t k = 0; k < children_.Size(); ++k) FreeSubtree(arena_, children_.At(k).node);
  children_.Clear();
}

// Index of the first NUL unit, or the size; 32 units a round with SSE2, else four at a time.
std::size_t FindNul(std::u16string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 32 <= text.size(); i += 32) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    __m128i nul = _mm_cmpeq_epi16(_mm_loadu_si128(at), zero);
    for (int k = 1; k < 4; ++k) {
      nul = _mm_or_si128(nul, _mm_cmpeq_epi16(_mm_loadu_si128(at + k), zero));
    }
    if (_mm_movemask_epi8(nul)) break;
  }
#endif
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (HasZeroUnit(word)) break;
  }
  while (i < text.size() && text[i] != 0) ++i;
  return i;
}

}  // namespace

std::size_t Unescape(std::u16string_view in, char16_t* out, std::int32_t options) {
  std::size_t j = 0, k = 0;
  while (k < in.size()) {
    char16_t c = in[k];
    if (c != u'\\' || k + 1 >= in.size()) {
      out[j++] = c;
      ++k;
      continue;
    }
    char16_t d = in[k + 1];
    k += 2;
    switch (d) {
      case u'\\':
      case u'/':
      case u'"':
        out[j++] = d;
        break;
      case u'b':
        out[j++] = 8;
        break;
      case u't':
        out[j++] = 9;
        break;
      case u'r':
        out[j++] = 13;
        break;
      case u'f':
        out[j++] = 12;
        break;
      case u'n':
        if (j > 0 && out[j - 1] != 13) out[j++] = 13;
        out[j++] = 10;
        break;
      case u'u':
        if ((options & kDecodeUnicode) && k + 4 <= in.size()) {
          unsigned unit = HexPair(in[k], in[k + 1]) << 8 | HexPair(in[k + 2], in[k + 3]);
          if (unit) out[j++] = static_cast<char16_t>(unit);
          k += 4;
          break;
        }
        [[fallthrough]];
      default:
        out[j++] = u'\\';
        out[j++] = d;
        break;
    }
  }
  return j;
}

std::int32_t ParseJson(Arena* arena, ValueNode* target, std::u16string_view text,
                       bool zeroUnitsFail, std::int32_t options, std::int32_t* errorPosition) {
  std::int32_t scratchPosition = 0;
  if (!errorPosition) errorPosition = &scratchPosition;
  *errorPosition = 0;
  if (!target || !arena || (zeroUnitsFail && text.empty())) return kNoTarget;
  text = text.substr(0, FindNul(text));
  if (!Parent(target)) arena->NoteText(text.size());
  Parser parser(arena, target, text.data(), static_cast<std::int32_t>(text.size()), options);
  return parser.Run(errorPosition);
}

}  // namespace kestrave::json::detail
