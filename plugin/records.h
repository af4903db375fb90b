// The event records the host passes in, and the plug-in's own deep copies of them. Layouts
// are the host's, byte for byte; only the pointer fields need more than a byte copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kestrave {

enum class FieldKind : std::uint8_t {
  kText,   // pointer to a NUL-terminated text, or null
  kBytes,  // pointer to a block of two words and L bytes (L is the second word), or null
};

struct PointerField {
  std::uint16_t offset;
  FieldKind kind;
};

struct RecordLayout {
  std::size_t size;
  std::span<const PointerField> pointers;
};

extern const RecordLayout kPrivateMessageLayout;  // 128 bytes
extern const RecordLayout kGroupMessageLayout;    // 120 bytes
extern const RecordLayout kGuildPushLayout;       // 168 bytes
extern const RecordLayout kFrameworkEventLayout;  // 68 bytes
extern const RecordLayout kPluginMessageLayout;   // 16 bytes

// Offsets of the fields the plug-in reads.
namespace private_message {
inline constexpr std::size_t kFromAccount = 0, kRobotAccount = 8, kMessageText = 68;
}
namespace group_message {
// The first field is the member who posted the message, as the host fills it.
inline constexpr std::size_t kFromAccount = 0, kRobotAccount = 8, kGroupNumber = 24,
                             kMessageText = 76;
}  // namespace group_message
namespace framework_event {
inline constexpr std::size_t kEventType = 60;
}
namespace plugin_message {
inline constexpr std::size_t kTargetPlugin = 0, kReturnedText = 12;
}

// A deep copy of a host record in the process heap: texts and byte arrays are copied too.
// The host's record is only read, during construction. A null record copies as all zeros.
class RecordCopy {
 public:
  RecordCopy(const void* hostRecord, const RecordLayout& layout);
  RecordCopy(const RecordCopy&) = delete;
  RecordCopy& operator=(const RecordCopy&) = delete;
  ~RecordCopy();

  std::int64_t Int64At(std::size_t offset) const { return Read<std::int64_t>(offset); }
  std::int32_t Int32At(std::size_t offset) const { return Read<std::int32_t>(offset); }
  const char* TextAt(std::size_t offset) const { return Read<const char*>(offset); }
  const unsigned char* data() const { return block_; }

 private:
  template <class T>
  T Read(std::size_t offset) const {
    T value;
    std::memcpy(&value, block_ + offset, sizeof value);
    return value;
  }

  const RecordLayout& layout_;
  unsigned char* block_;
};

}  // namespace kestrave
