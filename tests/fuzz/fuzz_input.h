// Reads a fuzz input as a script: bytes, small numbers and texts taken from the front, so that
// every input, however cut, is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrave::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  bool Empty() const { return size_ == 0; }

  // The next byte, 0 once the input is used up.
  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return static_cast<std::uint8_t>(*data_++);
  }
  // A number made of the next bytes (little-endian), as many as there are.
  std::uint64_t Bits(int bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= static_cast<std::uint64_t>(Byte()) << (8 * k);
    return value;
  }
  double Double() {
    std::uint64_t bits = Bits(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A text of at most limit bytes whose length is given by the next one or two bytes.
  std::string_view Text(std::size_t limit) {
    std::size_t length = limit < 256 ? Byte() : static_cast<std::size_t>(Bits(2));
    return Take(length < limit ? length : limit);
  }
  // Everything that is left.
  std::string_view Rest() { return Take(size_); }

 private:
  std::string_view Take(std::size_t length) {
    if (length > size_) length = size_;
    std::string_view text(data_, length);
    data_ += length;
    size_ -= length;
    return text;
  }

  const char* data_;
  std::size_t size_;
};

// The bytes as UTF-16 units, two bytes a unit (a last odd byte is dropped).
inline std::u16string WideUnits(std::string_view bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return wide;
}

// ASCII-or-not bytes widened one unit a byte, so that short texts such as paths stay cheap.
inline std::u16string WideBytes(std::string_view bytes) {
  std::u16string wide(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return wide;
}

// A path of up to limit bytes. Runs of digits are cut to three, so that an index which pads an
// array with nulls (as making a path does by design) stays below 1000.
inline std::string PathText(FuzzInput& input, std::size_t limit) {
  std::string path;
  int digits = 0;
  for (char c : input.Text(limit)) {
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits <= 3) path += c;
  }
  return path;
}

// Fails the run so that the fuzzer keeps the input; the reason goes to stderr.
[[noreturn]] inline void Fail(const char* reason) {
  std::fprintf(stderr, "property failed: %s\n", reason);
  std::abort();
}

// Shows up to 300 units of a text on stderr, units outside ASCII as \uXXXX.
inline void Show(const char* name, std::u16string_view text) {
  std::fprintf(stderr, "%s (%zu units): ", name, text.size());
  for (std::size_t i = 0; i < text.size() && i < 300; ++i) {
    if (text[i] >= 32 && text[i] < 127) {
      std::fputc(text[i], stderr);
    } else {
      std::fprintf(stderr, "\\u%04x", static_cast<unsigned>(text[i]));
    }
  }
  std::fputc('\n', stderr);
}

}  // namespace kestrave::fuzz
