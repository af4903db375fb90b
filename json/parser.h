// The lenient parser: one pass over a UTF-16 text with an explicit stack of open containers.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/tree.h"

namespace kestrave::json::detail {

// Parses text into target (cleared first; cleared again on failure) and returns the error code,
// 0 on success. The text ends at its first NUL. zeroUnitsFail makes an empty text fail with -2
// (the W forms); the A forms pass their converted text with it off.
std::int32_t ParseJson(Arena* arena, ValueNode* target, std::u16string_view text,
                       bool zeroUnitsFail, std::int32_t options, std::int32_t* errorPosition);

// ParseJson for a target that stands in a container, or is put into one (SetJson, MergeJson):
// a number that is the whole text is read as a member or element reads it, from its first
// non-blank unit to its last, so that it is written as a text that reads back the same. At the
// top level the blanks around it belong to its text; inside a container they would be dropped
// or leave no number (" e5"). The text without them decides, also where the whole text is no
// number (" -1e+5": the sign behind the blank is a second one there).
std::int32_t ParseJsonInside(Arena* arena, ValueNode* target, std::u16string_view text,
                             bool zeroUnitsFail, std::int32_t options);

// Reads standard JSON (an object or array at the top) into target, as the lenient parser would;
// false, with target cleared, for any other text, which the lenient parser then reads.
bool ReadStrict(Arena* arena, ValueNode* target, std::u16string_view text, std::int32_t options);

// Resolves the escapes of a key (prevIsText false) or of a quoted string token in place-free
// form: in to out, returning the units written. out must hold in.size() units.
std::size_t Unescape(std::u16string_view in, char16_t* out, std::int32_t options);

}  // namespace kestrave::json::detail
