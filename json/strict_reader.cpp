// Standard JSON read by the strict reader into nodes through the tree builder: the same nodes,
// keys and number forms the lenient parser makes of the same text.
#include "json/strict_reader.h"

#include "json/parser.h"
#include "json/tree_builder.h"

namespace kestrave::json::detail {

namespace {

class NodeSink : protected TreeBuilder {
 public:
  NodeSink(Arena* arena, ValueNode* target, const char16_t* text, std::int32_t length,
           std::int32_t options)
      : TreeBuilder(arena, target, text, length, options) {
    ClearValue(arena_, target_);
    targetKind_ = Kind(target_);
  }

  bool Reserve() { return stack_.Reserve(1024); }
  // Frees what the reading made and gives the target back as the lenient parser finds it.
  void Abandon() {
    FreePending();
    ClearValue(arena_, target_);
    SetKind(target_, targetKind_);
  }

 protected:
  bool Begin(std::int32_t at, bool object) {
    return OpenContainer(at, object ? kObject : kArray, object ? kExpectKey : kExpectValue) == kOk;
  }
  bool Key(std::int32_t start, std::int32_t n) {
    keyStart_ = start;
    keyLength_ = n;
    keyEscaped_ = false;
    return true;
  }
  bool String(std::int32_t g, std::int32_t n, bool escaped) {
    return Store(g, n, escaped, stack_.Top().node) == kOk;
  }
  bool Literal(std::int32_t g, std::int32_t n) {
    return Store(g, n, false, stack_.Top().node) == kOk;
  }
  // Numbers take the forms the lenient parser gives them where it finds them: an element of
  // the packed form waits as a cell, a short one is stored from its copied units.
  bool Number(std::int32_t g, std::int32_t n, std::uint64_t packed, bool isDouble) {
    ValueNode* container = stack_.Top().node;
    if (Kind(container) == kObject) {
      return (packed ? StorePackedValue(g, packed, container) : Store(g, n, false, container)) ==
             kOk;
    }
    if (packed) return StorePacked(g, packed) == kOk;
    if (n >= kShortNumber) return Store(g, n, false, container) == kOk;
    char chars[kShortNumber];
    for (std::int32_t k = 0; k < n; ++k) chars[k] = static_cast<char>(s_[g + k]);
    return StoreNumber(g, chars, n, isDouble, container) == kOk;
  }
  bool End(std::int32_t at) { return Close(at) == kOk; }
  bool InObject() { return Kind(stack_.Top().node) == kObject; }
  bool Outside() { return stack_.Empty(); }

 private:
  std::int32_t targetKind_;
};

}  // namespace

bool ReadStrict(Arena* arena, ValueNode* target, std::u16string_view text, std::int32_t options) {
  StrictReader<NodeSink> reader(arena, target, text.data(), static_cast<std::int32_t>(text.size()),
                                options);
  if (reader.Reserve() && reader.Read()) return true;
  reader.Abandon();
  return false;
}

}  // namespace kestrave::json::detail
