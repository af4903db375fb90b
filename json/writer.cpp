#include "json/writer.h"

#include <cstring>

#include "json/pod_stack.h"

namespace kestrave::json::detail {

namespace {

constexpr std::int32_t kDefaultCapacity = 1024;

// The units that are written as two-unit escapes; 0 where the unit is written as it is.
struct EscapeTable {
  char16_t letter[128] = {};
  constexpr EscapeTable(bool slash) {
    letter['\\'] = u'\\';
    letter['"'] = u'"';
    letter[8] = u'b';
    letter[9] = u't';
    letter[10] = u'n';
    letter[12] = u'f';
    letter[13] = u'r';
    if (slash) letter['/'] = u'/';
  }
};

constexpr EscapeTable kValueEscapes(false);
constexpr EscapeTable kKeyEscapes(true);

class Builder {
 public:
  Builder(std::u16string& out, std::int32_t capacity) : out_(out) {
    out_.clear();
    out_.resize(static_cast<std::size_t>(capacity > 0 ? capacity : kDefaultCapacity));
  }
  ~Builder() { out_.resize(length_); }

  char16_t* Reserve(std::size_t units) {
    if (length_ + units > out_.size()) out_.resize(out_.size() * 2 + units);
    return out_.data() + length_;
  }
  void Commit(std::size_t units) { length_ += units; }
  void Put(char16_t unit) {
    *Reserve(1) = unit;
    ++length_;
  }
  void Put(std::u16string_view units) {
    std::memcpy(Reserve(units.size()), units.data(), units.size() * sizeof(char16_t));
    length_ += units.size();
  }
  void PutAscii(std::string_view chars) {
    char16_t* to = Reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) to[i] = static_cast<unsigned char>(chars[i]);
    length_ += chars.size();
  }
  void PutTabs(std::size_t count) {
    char16_t* to = Reserve(count);
    for (std::size_t i = 0; i < count; ++i) to[i] = u'\t';
    length_ += count;
  }
  void PutQuoted(std::u16string_view text, const EscapeTable* table) {
    // Worst case every unit doubles.
    char16_t* to = Reserve(text.size() * 2 + 2);
    std::size_t k = 0;
    to[k++] = u'"';
    for (char16_t unit : text) {
      char16_t letter = (table && unit < 128) ? table->letter[unit] : 0;
      if (letter) {
        to[k++] = u'\\';
        to[k++] = letter;
      } else {
        to[k++] = unit;
      }
    }
    to[k++] = u'"';
    length_ += k;
  }

 private:
  std::u16string& out_;
  std::size_t length_ = 0;
};

struct Frame {
  const ValueNode* node;
  std::int32_t next;
};

class Writer {
 public:
  Writer(Builder& out, bool pretty, bool escape) : out_(out), pretty_(pretty), escape_(escape) {}

  bool Write(const ValueNode* root) {
    if (!Value(root)) return false;
    while (!stack_.Empty()) {
      Frame& top = stack_.Top();
      const NodeList* children = ChildList(top.node);
      std::int32_t index = top.next;
      if (!children || index >= children->count) {
        Close(top.node);
        continue;
      }
      ++top.next;
      const ValueNode* child = children->items[index];
      bool object = top.node->kind == kObject;
      if (index > 0) out_.Put(u',');
      if (object) Member(child, index);
      if (!Value(child)) return false;
    }
    return true;
  }

 private:
  void NewLine() {
    out_.Put(u'\r');
    out_.Put(u'\n');
  }

  void Member(const ValueNode* member, std::int32_t index) {
    if (pretty_) {
      if (index > 0) NewLine();
      out_.PutTabs(stack_.Size());
    }
    out_.PutQuoted(TextView(member->key), escape_ ? &kKeyEscapes : nullptr);
    out_.Put(u':');
  }

  void Close(const ValueNode* node) {
    stack_.Pop();
    if (node->kind == kArray) {
      out_.Put(u']');
      return;
    }
    if (pretty_) {
      if (ChildCount(node)) NewLine();
      out_.PutTabs(stack_.Size());
    }
    out_.Put(u'}');
  }

  bool Value(const ValueNode* node) {
    switch (node->kind) {
      case kNull:
        out_.PutAscii("null");
        return true;
      case kDouble:
      case kInteger:
        out_.PutAscii(NumberText(node));
        return true;
      case kBoolean:
        out_.PutAscii(node->value.flag ? "true" : "false");
        return true;
      case kString:
        out_.PutQuoted(TextView(node->value.text), escape_ ? &kValueEscapes : nullptr);
        return true;
      case kArray:
        out_.Put(u'[');
        return stack_.Push({node, 0});
      case kObject:
        out_.Put(u'{');
        if (pretty_) NewLine();
        return stack_.Push({node, 0});
      default:
        return true;
    }
  }

  Builder& out_;
  bool pretty_;
  bool escape_;
  PodStack<Frame> stack_;
};

}  // namespace

bool WriteJson(const ValueNode* node, bool pretty, bool escape, std::int32_t capacity,
               std::u16string& out) {
  Builder builder(out, capacity);
  Writer writer(builder, pretty, escape);
  return writer.Write(node);
}

}  // namespace kestrave::json::detail
