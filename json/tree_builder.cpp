/*
 * Turns tokens into tree nodes with two stacks: an open container is a frame holding the index
 * where its children start, and finished values wait on one shared child stack. The store calls
 * build a detached node and push it, and Close hands the top slice of that stack to its container.
 * For an object, the pending key fields must be set before its value or nested container is
 * stored. A failed step returns a code through Fail, which records the position, and frees a node
 * that never became pending; pending ones stay until FreePending.
 */
#include "json/tree_builder.h"

#include <cstdlib>
#include <cstring>

#include "json/number_reader.h"
#include "json/parser.h"

namespace kestrave::json::detail {

namespace {

// Whether length units at a and b agree; four units a step.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t length) {
  std::size_t k = 0;
  // memcpy reads eight bytes at any alignment. With length 6, one step compares units 0 to 3 and
  // the loop below compares units 4 and 5.
  for (std::uint64_t x, y; k + 4 <= length; k += 4) {
    std::memcpy(&x, a + k, sizeof x);
    std::memcpy(&y, b + k, sizeof y);
    if (x != y) return false;
  }
  for (; k < length; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool Matches(const char16_t* units, std::int32_t n, const char* word) {
  std::int32_t k = 0;
  for (; word[k]; ++k) {
    // The bound is tested before the read: "nul" stops at k = 3. "nulls" gets through the loop and
    // fails the length test after it.
    if (k >= n || units[k] != static_cast<char16_t>(word[k])) return false;
  }
  return k == n;
}

}  // namespace

// One buffer with room for the whole text serves strings and keys alike, made at the first escape.
// Each use overwrites the last, so a view into it holds only until the next escaped token or key.
char16_t* TreeBuilder::Scratch() {
  if (!scratch_) {
    scratch_ = static_cast<char16_t*>(std::malloc((length_ + 2u) * sizeof(char16_t)));
  }
  return scratch_;
}
std::int32_t TreeBuilder::StoreNumber(std::int32_t g, const char* chars, std::int32_t n,
                                      bool isDouble, ValueNode* array) {
  ValueNode* node = NewParsedNode(isDouble ? kDouble : kInteger);
  if (!node) return Fail(kNoMemory, g);
  if (!StoreNumberLiteral(arena_, node, std::string_view(chars, static_cast<std::size_t>(n)))) {
    arena_->Free(node, sizeof(ValueNode));
    return Fail(kNoMemory, g);
  }
  if (!AddPending(array, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

std::int32_t TreeBuilder::StorePackedValue(std::int32_t g, std::uint64_t packed,
                                           ValueNode* container) {
  ValueNode* node = NewParsedNode(PackedIsInteger(packed) ? kInteger : kDouble);
  if (!node) return Fail(kNoMemory, g);
  node->value.bits = packed;
  if (!AddPending(container, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

std::int32_t TreeBuilder::Store(std::int32_t g, std::int32_t n, bool escaped,
                                ValueNode* container) {
  std::int32_t code = kOk;
  if (!container) {
    // FillScalar expects a node without value, so the old value goes first; clearing again on
    // failure leaves no partial result in the target.
    ClearValue(arena_, target_);
    if (!FillScalar(target_, g, n, escaped, &code)) ClearValue(arena_, target_);
    return code;
  }
  ValueNode* node = MakeValue(g, n, escaped, &code);
  if (!node) return code;
  if (!AddPending(container, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, g);
  }
  return kOk;
}

ValueNode* TreeBuilder::MakeValue(std::int32_t g, std::int32_t n, bool escaped,
                                  std::int32_t* code) {
  // The node starts as null and a number sets its kind only once its value is ready, so a failed
  // fill can be freed as a subtree.
  ValueNode* node = NewParsedNode(kNull);
  if (!node) {
    *code = Fail(kNoMemory, g);
    return nullptr;
  }
  if (!FillScalar(node, g, n, escaped, code)) {
    FreeSubtree(arena_, node);
    return nullptr;
  }
  return node;
}

bool TreeBuilder::FillScalar(ValueNode* node, std::int32_t g, std::int32_t n, bool escaped,
                             std::int32_t* code) {
  if (n <= 0) return *code = Fail(kBadToken, g), false;
  const char16_t* token = s_ + g;
  if (IsQuote(token[0])) {
    // A lone quote is both first and last unit, so the length is tested too; this also keeps n - 2
    // from going negative.
    if (n < 2 || token[n - 1] != token[0]) return *code = Fail(kBadToken, g), false;
    std::u16string_view body(token + 1, static_cast<std::size_t>(n - 2));
    if (escaped) {
      char16_t* buffer = Scratch();
      if (!buffer) return *code = Fail(kNoMemory, g), false;
      // The quotes go through Unescape with the text and are cut off afterwards: "a\n" has 5
      // units, 4 are written, and the body is the 2 from buffer + 1.
      std::size_t written = Unescape(std::u16string_view(token, n), buffer, options_);
      body = std::u16string_view(buffer + 1, written >= 2 ? written - 2 : 0);
    }
    if (!StoreString(arena_, node, body)) return *code = Fail(kNoMemory, g), false;
    return true;
  }
  if (token[0] == u'n' && Matches(token, n, "null")) {
    SetKind(node, kNull);
    return true;
  }
  if ((token[0] == u't' && Matches(token, n, "true")) ||
      (token[0] == u'f' && Matches(token, n, "false"))) {
    SetKind(node, kBoolean);
    node->value.flag = token[0] == u't';
    return true;
  }
  // The usual number is kept packed; any other is checked over its text's copy as it is made
  // (a number text is ASCII).
  if (std::uint64_t packed; ScanPlainNumber(token, n, &packed) == n) {
    // Only a scan that took all n units counts; a shorter one falls through to the full check
    // below.
    SetKind(node, PackedIsInteger(packed) ? kInteger : kDouble);
    node->value.bits = packed;
    return true;
  }
  char* number = NewNumberBlock(arena_, static_cast<std::size_t>(n));
  if (!number) return *code = Fail(kNoMemory, g), false;
  bool isDouble = false;
  if (!CopyNumber(token, n, number, &isDouble)) {
    // The node does not hold the block yet, so it has to be freed here.
    FreeNumberText(arena_, number);
    return *code = Fail(kBadToken, g), false;
  }
  SetKind(node, isDouble ? kDouble : kInteger);
  node->value.number = number;
  return true;
}

bool TreeBuilder::PendingKey(KeyRef* key) {
  std::u16string_view units(s_ + keyStart_, static_cast<std::size_t>(keyLength_));
  if (keyEscaped_) {
    char16_t* buffer = Scratch();
    if (!buffer) return false;
    units = std::u16string_view(buffer, Unescape(units, buffer, options_));
  }
  // The cache is looked up by length and end units, so a repeated key is not hashed again.
  std::size_t length = units.size();
  // For "id" this gives 2 * 31 + 105 * 7 + 100 = 897, slot 385. An empty key has no end units to
  // read and takes slot 0.
  std::uint32_t print =
      length ? static_cast<std::uint32_t>(length * 31 + units[0] * 7u + units[length - 1]) : 0;
  std::uint32_t slot = print % kKeyCacheSize;
  CachedKey& cached = keys_[slot];
  // Keys such as "bad" and "bid" share a print, so the units decide. Length is compared first,
  // which keeps SameUnits within both texts.
  if (!cached.text || cached.length != length || !SameUnits(cached.text, units.data(), length)) {
    if (!CacheKey(slot, units)) return false;
  }
  // cached refers to the slot itself, so after a miss this reads the entry CacheKey has just
  // written.
  std::int32_t hash = cached.hash;
  *key = KeyRef{cached.text, static_cast<std::uint32_t>(units.size()), hash, cached.text};
  return true;
}

bool TreeBuilder::CacheKey(std::uint32_t slot, std::u16string_view units) {
  CachedKey& cached = keys_[slot];
  std::int32_t hash = HashKey(units.data(), units.size());
  const char16_t* text = NewKey(arena_, units.data(), units.size(), hash, true);
  if (!text) return false;
  // The key put out of its slot may still be waiting for its container: it is given back
  // when the parse ends, with the ones in the cache.
  if (!cached.text) {
    // A slot is listed only when first filled, so filled_ cannot outgrow the cache and ReleaseKeys
    // frees each slot's key once.
    filled_[filledCount_++] = static_cast<std::uint16_t>(slot);
  } else if (!retired_.Push(cached.text)) {
    // The old key stays in its slot and is still released from there; only the new one has no
    // owner.
    FreeKey(arena_, text);
    return false;
  }
  cached = {hash, static_cast<std::uint32_t>(units.size()), text};
  return true;
}

// The node passes to the pending stack only on true; on false the caller still owns it and must
// free it.
bool TreeBuilder::AddPending(ValueNode* container, ValueNode* node) {
  PendingChild child{node, {}};
  if (Kind(container) == kObject) {
    if (!PendingKey(&child.key)) return false;
    keyStart_ = -1;
  }
  return children_.Push(child);
}

std::int32_t TreeBuilder::OpenContainer(std::int32_t i, std::int32_t kind, std::int32_t state) {
  if (stack_.Empty()) {
    // A target already of this kind is not converted, so its present content stays.
    if (Kind(target_) != kind) {
      bool made = kind == kObject ? ToObject(arena_, target_) : ToArray(arena_, target_);
      if (!made) return Fail(kNoMemory, i);
    }
    return stack_.Push({target_, state, children_.Size()}) ? kOk : Fail(kNoMemory, i);
  }
  // The container gets its storage when it closes, sized for its children.
  ValueNode* node = NewParsedNode(kind);
  if (!node) return Fail(kNoMemory, i);
  // The node is pushed before its frame takes children_.Size(): in [1,2,[3]] the inner array is
  // child 2 and its own children start at 3.
  if (!AddPending(stack_.Top().node, node)) {
    FreeSubtree(arena_, node);
    return Fail(kNoMemory, i);
  }
  // If this push fails the node is already pending, so FreePending frees it, not this method.
  return stack_.Push({node, state, children_.Size()}) ? kOk : Fail(kNoMemory, i);
}

std::int32_t TreeBuilder::Close(std::int32_t i) {
  Frame frame = stack_.Top();
  std::size_t count = children_.Size() - frame.firstChild;
  PendingChild* first = count ? &children_.At(frame.firstChild) : nullptr;
  // The target keeps what it had: {} into a fresh document leaves an object without storage.
  bool keep = count == 0 && frame.node == target_;
  if (!keep && count == 0 && Kind(frame.node) == kArray) {
    frame.node->value.list = SharedEmptyList();
  } else if (!keep && !AdoptChildren(arena_, frame.node, first, static_cast<std::int32_t>(count))) {
    return Fail(kNoMemory, i);
  }
  // The container owns these nodes now, so they leave the stack unfreed. This comes after
  // adoption, which reads them in place.
  children_.Truncate(frame.firstChild);
  stack_.Pop();
  if (!stack_.Empty()) stack_.Top().state = kAfterNested;
  return kOk;
}

// Runs once, from the destructor: the counts are not reset, so a second run would free the same
// keys again.
void TreeBuilder::ReleaseKeys() {
  for (std::uint32_t k = 0; k < filledCount_; ++k) FreeKey(arena_, keys_[filled_[k]].text);
  for (std::size_t k = 0; k < retired_.Size(); ++k) FreeKey(arena_, retired_.At(k));
}

void TreeBuilder::FreePending() {
  // An open nested container has not adopted its children; they lie on this same stack, so no node
  // is reached twice.
  for (std::size_t k = 0; k < children_.Size(); ++k) FreeSubtree(arena_, children_.At(k).node);
  children_.Clear();
}

}  // namespace kestrave::json::detail
