// The parser's grammar: the lenient one of the library, read in one pass with an explicit stack
// of open containers (no recursion). The scanner steps over the text, the number reader takes
// number tokens and the tree builder makes the nodes.
#include "json/parser.h"

#include "json/number.h"
#include "json/number_reader.h"
#include "json/tree_builder.h"

namespace kestrave::json::detail {

namespace {

constexpr std::size_t kFirstStack = 1024;

class Parser : private TreeBuilder {
 public:
  using TreeBuilder::TreeBuilder;

  std::int32_t Run(std::int32_t* errorPosition);

 private:
  std::int32_t Open(std::int32_t i, std::int32_t kind);
  std::int32_t Step(std::int32_t& i);
  std::int32_t StepOutside(std::int32_t& i);
  std::int32_t StepArray(std::int32_t& i);
  std::int32_t StepObject(std::int32_t& i);
  bool PlainMember(std::int32_t& i, std::int32_t* code);
  std::uint64_t PlainNumberToken(std::int32_t g, std::int32_t* end) const;
  // Not inlined: inside StepArray it slowed the other documents' arrays by some 5 %.
  [[gnu::noinline]] bool ShortNumber(std::int32_t& i, ValueNode* array, std::int32_t* code);
  // One short number element of ShortNumber's run.
  [[gnu::always_inline]] inline bool ShortElement(std::int32_t& i, ValueNode* array,
                                                  std::int32_t* code);
};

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
  if (!stack_.Empty()) {
    Frame& top = stack_.Top();
    if (top.state != kExpectValue) return Fail(kStructure, i);
    if (Kind(top.node) == kObject && (keyStart_ < 0 || keyLength_ <= 0)) {
      return Fail(kStructure, i);
    }
  }
  return OpenContainer(i, kind, state);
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
  std::uint64_t packed = 0;
  if (IsQuote(c) ? !ScanString(end, &escaped) : kInObject[c] != kOrdinary) return false;
  if (!IsQuote(c) && !(packed = PlainNumberToken(g, &end))) end = SkipOrdinary(g, kInObject);
  at = SkipSomeBlanks(end);
  if (at >= length_ || (s_[at] != u',' && s_[at] != u'}')) return false;
  i = at;
  stack_.Top().state = s_[at] == u',' ? kExpectKey : kExpectValue;
  ValueNode* object = stack_.Top().node;
  *code = packed ? StorePackedValue(g, packed, object) : Store(g, end - g, escaped, object);
  keyStart_ = -1;
  if (*code == kOk && s_[at] == u'}') *code = Close(at);
  return true;
}

// A number of the packed form that is the whole ordinary token at g: its packed form, *end set
// behind it; 0 for any other token. Its digits are read once, not found first and read again.
std::uint64_t Parser::PlainNumberToken(std::int32_t g, std::int32_t* end) const {
  char16_t c = s_[g];
  if (!((c >= u'0' && c <= u'9') || c == u'-')) return 0;
  std::uint64_t packed = 0;
  std::int32_t n = ScanPlainNumber(s_ + g, length_ - g, &packed);
  if (n == 0 || (g + n < length_ && kInObject[s_[g + n]] == kOrdinary)) return 0;
  *end = g + n;
  return packed;
}

// A short number element at i (see ScanShortNumber) with only blanks up to its ',' or ']',
// stored, its array closed at a ']'; false, with nothing changed, for any other element. The
// short numbers behind it, up to the first other element, go in the same call, as the main
// loop would take them: a run of them (coordinates) does not return to it for each.
bool Parser::ShortNumber(std::int32_t& i, ValueNode* array, std::int32_t* code) {
  if (!ShortElement(i, array, code)) return false;
  while (*code == kOk && s_[i] == u',') {
    std::int32_t next = SkipBlanks(i + 1);
    if (next >= length_ || !ShortElement(next, array, code)) break;
    i = next;
  }
  return true;
}

bool Parser::ShortElement(std::int32_t& i, ValueNode* array, std::int32_t* code) {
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
  *code = packed ? StorePacked(g, packed) : StoreNumber(g, chars, n, isDouble, array);
  if (*code == kOk && s_[i] == u']') *code = Close(i);
  return true;
}

bool IsNumber(const ValueNode* node) { return Kind(node) == kDouble || Kind(node) == kInteger; }

}  // namespace

std::int32_t ParseJson(Arena* arena, ValueNode* target, std::u16string_view text,
                       bool zeroUnitsFail, std::int32_t options, std::int32_t* errorPosition) {
  std::int32_t scratchPosition = 0;
  if (!errorPosition) errorPosition = &scratchPosition;
  *errorPosition = 0;
  if (!target || !arena || (zeroUnitsFail && text.empty())) return kNoTarget;
  // Standard JSON, the usual input, goes the strict reader's quicker way first. It refuses
  // every NUL unit, so a text it reads ends at its end.
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && (text[first] == u'{' || text[first] == u'[') &&
      ReadStrict(arena, target, text, options)) {
    if (!Parent(target)) arena->NoteText(text.size());
    return kOk;
  }
  text = text.substr(0, FindNul(text));
  if (!Parent(target)) arena->NoteText(text.size());
  Parser parser(arena, target, text.data(), static_cast<std::int32_t>(text.size()), options);
  return parser.Run(errorPosition);
}

std::int32_t ParseJsonInside(Arena* arena, ValueNode* target, std::u16string_view text,
                             bool zeroUnitsFail, std::int32_t options) {
  std::int32_t position = 0;
  std::int32_t code = ParseJson(arena, target, text, zeroUnitsFail, options, &position);
  const bool number = code == kOk && IsNumber(target);
  if (code == kOk && !number) return code;
  // Only a top-level number can be the whole text with blanks around it. Its token holds them
  // there, so it may be no number at all where its units without them are one (a sign behind a
  // blank counts as a second sign beside the exponent's): the text without them decides, read
  // beside the target so that a failure leaves the target as the first reading left it.
  text = text.substr(0, FindNul(text));
  std::size_t first = 0, end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  if ((first == 0 && end == text.size()) || first == end) return code;
  // A text that opens a container is no lone number, and a failed document is not read twice.
  if (!number && (text[first] == u'{' || text[first] == u'[')) return code;
  ValueNode* lone = NewValueNode(arena, kNull);
  std::int32_t loneCode = lone ? ParseJson(arena, lone, text.substr(first, end - first),
                                           zeroUnitsFail, options, &position)
                               : kNoMemory;
  if (loneCode == kOk && IsNumber(lone)) {
    ClearValue(arena, target);
    TakeValue(arena, target, lone);
    return kOk;
  }
  FreeSubtree(arena, lone);
  if (!number) return code;
  // A number only with its blanks (" e5") is none in a container.
  ClearValue(arena, target);
  return loneCode == kOk ? kBadToken : loneCode;
}

}  // namespace kestrave::json::detail
