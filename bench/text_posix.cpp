// Code page 936 through iconv, with '?' for what the code page lacks.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <stdexcept>

#include "text.h"

namespace kestrave::bench {
namespace {

// Converts between UTF-16 and GBK by running iconv over a fixed buffer until the input is used up,
// appending what each pass produced. Each of the two functions opens its own Converter for one
// direction. UTF-16 passes through iconv as little-endian bytes, packed and unpacked with shifts,
// so the machine's byte order does not matter.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an unconvertible sequence of `skip` input bytes becomes `replacement`.
  template <typename Out>
  Out Run(const char* in, std::size_t size, std::size_t skip, const Out& replacement) {
    Out out;
    std::string buffer(4096, '\0');
    auto* src = const_cast<char*>(in);
    std::size_t left = size;
    while (left > 0) {
      char* dst = buffer.data();
      std::size_t room = buffer.size();
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      Append(out, buffer.data(), dst - buffer.data());
      // E2BIG only means the buffer is full: src and left have already advanced, so the next pass
      // continues from there. Other errors stop at the refused sequence, which must be stepped
      // over or the loop would never end.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        out += replacement;
        const std::size_t n = std::min(left, Width(src, left, skip));
        src += n;
        left -= n;
      }
    }
    return out;
  }

 private:
  // A UTF-16 surrogate pair is skipped whole; otherwise `skip` bytes.
  static std::size_t Width(const char* src, std::size_t left, std::size_t skip) {
    if (skip != 2 || left < 4) return skip;
    // The second byte is the high one: U+1F600 is stored as 3D D8 00 DE, so 0xD8 selects 4 bytes
    // and the pair yields one replacement, not two.
    const auto high = static_cast<unsigned char>(src[1]);
    return high >= 0xD8 && high < 0xDC ? 4 : 2;
  }
  static void Append(std::string& out, const char* p, std::size_t n) { out.append(p, n); }
  static void Append(std::u16string& out, const char* p, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      out += static_cast<char16_t>(static_cast<unsigned char>(p[i]) |
                                   static_cast<unsigned char>(p[i + 1]) << 8);
    }
  }

  iconv_t cd_;
};

}  // namespace

std::string Utf16ToGbk(std::u16string_view utf16) {
  Converter c("GBK", "UTF-16LE");
  std::string le;
  le.reserve(utf16.size() * 2);
  for (const char16_t u : utf16) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
  }
  return c.Run(le.data(), le.size(), 2, std::string("?"));
}

std::u16string GbkToUtf16(std::string_view gbk) {
  Converter c("UTF-16LE", "GBK");
  return c.Run(gbk.data(), gbk.size(), 1, std::u16string(u"?"));
}

}  // namespace kestrave::bench
