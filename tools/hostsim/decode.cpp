/*
 * Renders the arguments of a 32-bit host call as text and turns an answer text into the value the
 * call returns. DecodeArgs walks the operation's argument words and the stack side by side;
 * by-reference arguments go through Reference to Held, which reads the variable behind the
 * address. The stack and addresses are trusted to match the operation's description.
 */
#include "tools/hostsim/decode.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kestrave::hostsim {
namespace {

// The low word comes first. The high word is widened before the shift, so {1, 1} gives 4294967297.
std::int64_t Read64(const std::uint32_t* p) {
  return static_cast<std::int64_t>(p[0] | static_cast<std::uint64_t>(p[1]) << 32);
}

template <class T>
const T* Address(std::uint32_t word) {
  return reinterpret_cast<const T*>(static_cast<std::uintptr_t>(word));
}

// Building a string from a null pointer is undefined, so null gets a text of its own.
std::string Text(const char* text) { return text ? std::string(text) : std::string("(null)"); }

std::string Double(double value) {
  char buffer[32];
  // Gives the shortest digits that read back as the same value, whatever the locale; 32 characters
  // are enough for any double.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// A host block: an i32 dimension count, an i32 element count, the elements.
std::int32_t BlockCount(const void* block) {
  std::int32_t count = 0;
  if (block) std::memcpy(&count, static_cast<const char*>(block) + 4, 4);
  return count;
}

std::string Bytes(std::int32_t count) {
  std::string out = "bytes(";
  out += std::to_string(count);
  out += ')';
  return out;
}

std::string I64Array(const void* block) {
  if (!block) return "[]";
  std::string out = "[";
  const std::int32_t count = BlockCount(block);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t v;
    // The elements start after the two 4-byte counts. Copying avoids relying on 8-byte alignment.
    std::memcpy(&v, static_cast<const char*>(block) + 8 + 8 * i, 8);
    if (i) out += ',';
    out += std::to_string(v);
  }
  return out + "]";
}

}  // namespace

std::string Held(HostWord word, const void* var) {
  // Read before the kind is known, so the variable must be at least as large as a pointer; the
  // number cases do not use it.
  const void* held = *static_cast<const void* const*>(var);
  switch (word) {
    case HostWord::RefI32:
      return std::to_string(*static_cast<const std::int32_t*>(var));
    case HostWord::RefI64:
      return std::to_string(*static_cast<const std::int64_t*>(var));
    case HostWord::RefText:
      return Text(static_cast<const char*>(held));
    case HostWord::RefBytes:
      return Bytes(BlockCount(held));
    case HostWord::RefI64Array:
      return I64Array(held);
    default:
      return "record";
  }
}

namespace {

// A by-reference argument: "&" and what the variable holds, "null" for a null address.
std::string Reference(HostWord word, std::uint32_t address) {
  const void* var = Address<void>(address);
  if (!var) return "null";
  std::string out = "&";
  out += Held(word, var);
  return out;
}

}  // namespace

std::vector<std::string> DecodeArgs(const HostOperationInfo& op, const std::uint32_t* stack) {
  std::vector<std::string> args;
  args.reserve(op.words.size());
  for (HostWord w : op.words) {
    switch (w) {
      case HostWord::I32:
      case HostWord::Bool:
        // Shown as signed, so 0xFFFFFFFF reads "-1"; a callback address below stays unsigned.
        args.push_back(std::to_string(static_cast<std::int32_t>(stack[0])));
        break;
      case HostWord::Callback:
        args.push_back(std::to_string(stack[0]));
        break;
      case HostWord::I64:
        args.push_back(std::to_string(Read64(stack)));
        break;
      case HostWord::F64: {
        double v;
        std::memcpy(&v, stack, 8);
        args.push_back(Double(v));
        break;
      }
      case HostWord::Text:
        args.push_back(Text(Address<char>(stack[0])));
        break;
      case HostWord::Bytes:
        // Two words, address and length; only the length is shown and the data is never touched.
        args.push_back(Bytes(static_cast<std::int32_t>(stack[1])));
        break;
      default:
        args.push_back(Reference(w, stack[0]));
    }
    // Must advance by the full width of the argument, or every later one would be read from the
    // wrong word.
    stack += StackWordsOf(w);
  }
  return args;
}

std::uint64_t ResultValue(HostResult result, const char* answer) {
  // The address itself is returned, so the answer must outlive its use by the caller.
  if (result == HostResult::Text) return reinterpret_cast<std::uintptr_t>(answer);
  if (result == HostResult::None || !answer) return 0;
  const auto value = static_cast<std::uint64_t>(std::strtoll(answer, nullptr, 10));
  // Narrower results keep only the low half: "-1" becomes 0xFFFFFFFF with a zero high word.
  return result == HostResult::I64 ? value : value & 0xFFFFFFFFu;
}

std::string DisplayArgs(const HostOperationInfo& op, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    const bool text = i < op.words.size() && op.words[i] == HostWord::Text;
    if (text) out += '"';
    out += args[i];
    if (text) out += '"';
  }
  return out;
}

}  // namespace kestrave::hostsim
