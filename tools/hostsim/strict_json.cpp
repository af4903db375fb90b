/*
 * A recursive-descent reader walks the UTF-8 bytes once and checks them, building no values. Each
 * method of Reader consumes one piece of the grammar by moving pos_ forward, and Fail throws a
 * Stop holding the current pos_ at the first mistake. FindJsonMistake catches it and has Locate
 * turn the byte offset into a line and column. A method must therefore have pos_ at the place to
 * be shown before it fails.
 */
#include "tools/hostsim/strict_json.h"

#include <set>

namespace kestrave::hostsim {
namespace {

// Bounds the recursion, so that a deeply nested file gives a message instead of exhausting the
// stack. The outermost value has depth 0: a value inside 256 arrays still passes, one inside 257
// does not.
constexpr int kMaxDepth = 256;

// The failure of a reading, thrown from where it is found and caught at the top.
struct Stop {
  // A byte offset into the text, not yet a line or column.
  std::size_t at;
  std::string what;
};

// Holds only a view of the text, which must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void Document() {
    Space();
    Value(0);
    Space();
    if (pos_ < text_.size()) Fail("text after the end of the JSON value");
  }

 private:
  [[noreturn]] void Fail(std::string what) const { throw Stop{pos_, std::move(what)}; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The NUL given at the end matches no character the grammar looks for, so most tests need no
  // bounds check. A real NUL byte in the text looks the same, which is why messages about the end
  // ask AtEnd.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Space() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++pos_;
  }

  void Expect(char c, const char* what) {
    if (Peek() != c) Fail(AtEnd() ? "the file ends inside the JSON value" : what);
    ++pos_;
  }

  // Expects white space to have been skipped already and leaves pos_ just after the value;
  // skipping what follows is the caller's part.
  void Value(int depth) {
    if (depth > kMaxDepth) Fail("arrays and objects nested too deeply");
    switch (Peek()) {
      case '{':
        return Object(depth + 1);
      case '[':
        return Array(depth + 1);
      case '"':
        String();
        return;
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number();
        Fail(AtEnd() ? "the file ends where a value should stand"
                     : "a value must be an object, array, text in double quotes, number, "
                       "true, false or null");
    }
  }

  // Compares the whole word but not what comes after it: "truex" passes here, and the x is then
  // refused by the caller as something that may not follow a value.
  void Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word)
      Fail(
          "a value must be an object, array, text in double quotes, number, true, false or "
          "null");
    pos_ += word.size();
  }

  // At least one digit is required, which is what refuses "-", "1." and "1e".
  void Digits() {
    if (Peek() < '0' || Peek() > '9') Fail("a digit must follow");
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
  }

  void Number() {
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
      // "0", "-0" and "0.5" pass, while "01" fails at its second digit.
      if (Peek() >= '0' && Peek() <= '9') Fail("a number must not start with 0");
    } else {
      Digits();
    }
    if (Peek() == '.') {
      ++pos_;
      Digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      Digits();
    }
  }

  // pos_ moves with each digit, so a failure points at the wrong character itself. "00e9" gives 0,
  // 0, 14 and then 14 * 16 + 9 = 233.
  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const char c = Peek();
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) Fail("\\u must be followed by four hexadecimal digits");
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }

  // A \u escape; half of a surrogate pair alone names no character.
  void Unicode() {
    const unsigned unit = Hex4();
    if (unit >= 0xDC00 && unit <= 0xDFFF) Fail("\\u names the second half of a pair alone");
    if (unit < 0xD800 || unit > 0xDBFF) return;
    if (text_.substr(pos_, 2) != "\\u") Fail("\\u names the first half of a pair alone");
    pos_ += 2;
    const unsigned low = Hex4();
    if (low < 0xDC00 || low > 0xDFFF) Fail("\\u names the first half of a pair alone");
  }

  void Escape() {
    ++pos_;  // the backslash
    const char c = Peek();
    if (c == 'u') {
      ++pos_;
      return Unicode();
    }
    if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos || AtEnd())
      Fail("a backslash in a text must start one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX");
    ++pos_;
  }

  // One character of UTF-8 of two to four bytes, its first byte at pos_.
  void Utf8() {
    const auto lead = static_cast<unsigned char>(Peek());
    // C0 and C1 could only begin an overlong form and F5 upwards would exceed U+10FFFF, so they
    // are refused together with continuation bytes standing first.
    const int more = lead >= 0xC2 && lead <= 0xDF   ? 1
                     : lead >= 0xE0 && lead <= 0xEF ? 2
                     : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                    : -1;
    if (more < 0) Fail("a byte that is no UTF-8");
    // The mask keeps the payload of the first byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E4 BD A0 starts with 4, becomes 0x13D and ends as 0x4F60.
    unsigned code = lead & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
      // Past the end a 0 stands in, which is no continuation byte, so a character cut off by the
      // end fails as well.
      const auto next = static_cast<unsigned char>(pos_ + i < text_.size() ? text_[pos_ + i] : 0);
      if ((next & 0xC0) != 0x80) Fail("a byte that is no UTF-8");
      code = code << 6 | (next & 0x3F);
    }
    // The smallest code that needs each length, indexed by `more`. It refuses overlong forms such
    // as E0 80 80, which would give 0.
    const unsigned least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      Fail("a byte that is no UTF-8");
    // Moved only now, so the failures above point at the character's first byte.
    pos_ += static_cast<std::size_t>(more) + 1;
  }

  // Returns what stands between the quotes, with escapes left as written; only Object uses the
  // result.
  std::string String() {
    const std::size_t start = ++pos_;
    for (;;) {
      if (AtEnd()) Fail("the file ends inside a text");
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') break;
      if (c < 0x20) Fail("a control character in a text must be written as an escape");
      if (c == '\\') {
        Escape();
      } else if (c >= 0x80) {
        Utf8();
      } else {
        ++pos_;
      }
    }
    // The length uses pos_ before the increment, which then steps over the closing quote.
    return std::string(text_.substr(start, pos_++ - start));
  }

  // The items of an object or array up to `close`, each read by `item`, separated by commas.
  template <class Item>
  void Items(char close, const char* afterItem, const char* noTrailingComma, Item item) {
    // The opening bracket needs no check, as Value has chosen the method by it.
    ++pos_;
    Space();
    if (Peek() == close) {
      ++pos_;
      return;
    }
    for (;;) {
      item();
      Space();
      if (Peek() == close) break;
      Expect(',', afterItem);
      Space();
      // Only a bracket right after a comma comes here; an empty object or array has returned
      // above.
      if (Peek() == close) Fail(noTrailingComma);
    }
    ++pos_;
  }

  void Object(int depth) {
    // One set for each object, so a nested object may use a name of the outer one again.
    std::set<std::string> names;
    Items('}', "a comma or a closing brace must follow the member",
          "a member must follow the comma (no comma before the brace)", [&] {
            if (Peek() != '"')
              Fail(AtEnd() ? "the file ends inside an object"
                           : "a member name must be a text in double quotes");
            const std::size_t at = pos_;
            if (!names.insert(String()).second) {
              // String has already moved past the name; going back makes the mistake point at the
              // start of the repeated name.
              pos_ = at;
              Fail("a second member of this name in the same object");
            }
            Space();
            Expect(':', "a colon must follow the member name");
            Space();
            Value(depth);
          });
  }

  void Array(int depth) {
    Items(']', "a comma or a closing bracket must follow the element",
          "an element must follow the comma (no comma before the bracket)", [&] { Value(depth); });
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Line and column of the byte at `at`; a column counts characters, not bytes.
JsonMistake Locate(std::string_view text, std::size_t at, std::string what) {
  JsonMistake m{1, 1, std::move(what)};
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++m.line;
      m.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++m.column;
    }
  }
  return m;
}

}  // namespace

std::optional<JsonMistake> FindJsonMistake(std::string_view utf8) {
  try {
    Reader(utf8).Document();
    return std::nullopt;
  } catch (const Stop& stop) {
    return Locate(utf8, stop.at, stop.what);
  }
}

}  // namespace kestrave::hostsim
