// Completing the rich-text codes the host returns, such as "[pic,hash=...]": attributes go in
// before the closing bracket of a complete code; any other text is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrave::media {

// True when the code is not empty and its last GBK character is ']'.
bool IsCompleteCode(std::string_view code);

// The attributes a code gains, each a literal piece such as ",wide=" followed by its value.
class CodeAttributes {
 public:
  CodeAttributes& Number(std::string_view piece, std::int32_t value);
  CodeAttributes& Flag(std::string_view piece, bool value);
  CodeAttributes& Text(std::string_view piece, std::string_view value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A complete code with its last ']' replaced by the attributes and a new ']'; otherwise the
// code unchanged.
std::string CompleteCode(std::string code, const CodeAttributes& attributes);

}  // namespace kestrave::media
