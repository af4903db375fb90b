/*
 * Gathers attribute text in call order, then splices it into a code that passes the check for a
 * closing bracket.
 */
#include "media/rich_code.h"

#include "hostapi/text.h"

namespace kestrave::media {

bool IsCompleteCode(std::string_view code) {
  // Empty is ruled out first because size() - 1 would then wrap to npos, which a failed search
  // could equal.
  return !code.empty() && FindLastCharOf(code, "]") == code.size() - 1;
}

CodeAttributes& CodeAttributes::Number(std::string_view piece, std::int32_t value) {
  text_.append(piece);
  text_ += std::to_string(value);
  return *this;
}

CodeAttributes& CodeAttributes::Flag(std::string_view piece, bool value) {
  text_.append(piece);
  text_ += value ? "true" : "false";
  return *this;
}

CodeAttributes& CodeAttributes::Text(std::string_view piece, std::string_view value) {
  text_.append(piece);
  text_.append(value);
  return *this;
}

std::string CompleteCode(std::string code, const CodeAttributes& attributes) {
  if (!IsCompleteCode(code)) return code;
  // With ",wide=5", the code "[pic,hash=1]" becomes "[pic,hash=1,wide=5]".
  code.pop_back();
  code += attributes.text();
  code += ']';
  return code;
}

}  // namespace kestrave::media
