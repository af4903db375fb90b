/*
 * A scenario's "stores" object becomes a list of typed values, which are later written into the
 * plug-in's variables during a call. ReadStores finds the argument each member names and has
 * ReadValue check the value against that argument's word. Store then finds the variable's address
 * among the stack words and lets StoreOne write through it. ReadValue and StoreOne must agree on
 * the words they handle: one newly accepted by the first needs its own case in the second.
 */
#include "tools/hostsim/stores.h"

#include <cstring>
#include <string_view>

#include "hostapi/host_memory.h"
#include "tools/hostsim/decode.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

struct WordName {
  HostWord word;
  std::string_view name;
};
// These spellings are what a scenario may write as a member name, and also what messages and
// report lines show.
constexpr WordName kWordNames[] = {
    {HostWord::I32, "i32"},           {HostWord::I64, "i64"},
    {HostWord::Bool, "bool"},         {HostWord::F64, "f64"},
    {HostWord::Text, "text"},         {HostWord::Bytes, "bytes"},
    {HostWord::Callback, "callback"}, {HostWord::RefI32, "&i32"},
    {HostWord::RefI64, "&i64"},       {HostWord::RefText, "&text"},
    {HostWord::RefBytes, "&bytes"},   {HostWord::RefI64Array, "&i64[]"},
    {HostWord::RefRecord, "&record"}, {HostWord::RefRecordArray, "&record[]"},
};

std::string_view NameOf(HostWord word) {
  for (const WordName& w : kWordNames)
    if (w.word == word) return w.name;
  return "?";
}

// The argument a member names: "5" (from 1) or a by-reference word standing once.
std::size_t ArgumentOf(const HostOperationInfo& op, const std::string& member,
                       const std::string& where) {
  // A member made of digits alone is a position. With five arguments "5" gives index 4, while "0"
  // and "6" are refused. A position may also name an argument passed by value, which ReadValue
  // refuses later.
  if (!member.empty() && member.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t position = std::stoul(member);
    if (position < 1 || position > op.words.size())
      throw ScenarioError(Cat(where, ": ", op.apiName, " has no argument ", member, " (it has ",
                              std::to_string(op.words.size()), ")"));
    return position - 1;
  }
  // Matches are counted, not just found: with two &text arguments the member "&text" would be
  // ambiguous, so it is refused and the scenario must give a position.
  std::size_t found = op.words.size(), count = 0;
  for (std::size_t i = 0; i < op.words.size(); ++i)
    if (NameOf(op.words[i]) == member) found = i, ++count;
  if (count != 1)
    throw ScenarioError(Cat(where, ": \"", member, "\" names ",
                            count ? "more than one argument" : "no argument",
                            "; name it by its position, counted from 1"));
  return found;
}

std::int64_t Whole(const json::JsonNode& value, const std::string& where, std::int64_t least,
                   std::int64_t most) {
  return Integer(value, "", where, least, most);
}

// Fills only the field that belongs to the word: `number`, `bytes` or `numbers`. StoreOne relies
// on this and on the ranges checked here.
void ReadValue(const Scenario& s, const json::JsonNode& value, StoredValue& v,
               const std::string& where) {
  const std::int32_t kind = value.GetTypeA("");
  switch (v.word) {
    case HostWord::RefI32:
      v.number = Whole(value, where, INT32_MIN, INT32_MAX);
      return;
    case HostWord::RefI64:
      v.number = Whole(value, where, INT64_MIN, INT64_MAX);
      return;
    case HostWord::RefText:
      if (kind != json::kString) throw ScenarioError(Cat(where, " must be a text"));
      v.bytes = s.Text(value, "");
      return;
    case HostWord::RefBytes:
      if (kind == json::kString) {
        v.bytes = s.Text(value, "");
      } else if (kind == json::kArray) {
        // Each element becomes one byte, so [65, 0, 66] gives three bytes and a zero does not end
        // the value.
        for (const json::JsonNode& b : Elements(value, ""))
          v.bytes += static_cast<char>(Whole(b, Cat(where, ": a byte"), 0, 255));
      } else {
        throw ScenarioError(Cat(where, " must be a text (its GBK bytes) or an array of bytes"));
      }
      return;
    case HostWord::RefI64Array:
      if (kind != json::kArray) throw ScenarioError(Cat(where, " must be an array of numbers"));
      for (const json::JsonNode& n : Elements(value, ""))
        v.numbers.push_back(Whole(n, Cat(where, ": an element"), INT64_MIN, INT64_MAX));
      return;
    // Reached when a position names an argument passed by value.
    default:
      throw ScenarioError(Cat(where, ": no by-reference argument"));
  }
}

// The variable's pointer word replaced by a new block; the one it held is released.
void Replace(void* variable, void* block) {
  // The variable is known only by its address, so its pointer is copied out and in with memcpy,
  // without assuming a type or alignment.
  void* old;
  std::memcpy(&old, variable, sizeof old);
  std::memcpy(variable, &block, sizeof block);
  // Released only after the new block is in place, so the variable never holds a freed pointer.
  // What it held before goes to FreeHostMemory, so the plug-in must have initialised it.
  FreeHostMemory(old);
}

void StoreOne(const StoredValue& v, void* variable) {
  switch (v.word) {
    case HostWord::RefI32: {
      // Nothing is lost in the cast, as ReadValue has held the number to the 32-bit range.
      const auto n = static_cast<std::int32_t>(v.number);
      std::memcpy(variable, &n, sizeof n);
      return;
    }
    case HostWord::RefI64:
      std::memcpy(variable, &v.number, sizeof v.number);
      return;
    case HostWord::RefText:
      return Replace(variable, NewHostText(v.bytes));
    case HostWord::RefBytes:
      return Replace(variable,
                     NewHostArray(v.bytes.data(), static_cast<std::int32_t>(v.bytes.size()), 1));
    // Only &i64[] is left here, as ReadStores lets no other word through; 8 is the size of one
    // element, as 1 is for &bytes above.
    default:
      return Replace(
          variable, NewHostArray(v.numbers.data(), static_cast<std::int32_t>(v.numbers.size()), 8));
  }
}

}  // namespace

std::vector<StoredValue> ReadStores(const Scenario& s, const HostOperationInfo& op,
                                    const json::JsonNode& node) {
  const std::string where = Cat("stores of ", op.apiName);
  if (node.GetTypeA("") != json::kObject)
    throw ScenarioError(Cat(where, " must be an object: {\"position or &word\": value}"));
  std::vector<StoredValue> values;
  // Two members may name the same argument, one by position and one by word; both are kept, and
  // Store writes them in turn, so the later one stands.
  for (const auto& [member, value] : Members(node)) {
    StoredValue v;
    v.argument = ArgumentOf(op, member, where);
    v.word = op.words[v.argument];
    const std::string at =
        Cat(where, ", argument ", std::to_string(v.argument + 1), " (", NameOf(v.word), ")");
    // Checked before ReadValue so that the message can name the record.
    if (v.word == HostWord::RefRecord || v.word == HostWord::RefRecordArray)
      throw ScenarioError(
          Cat(at, ": hostsim cannot give the contents of a host record (", op.record, ")"));
    ReadValue(s, value, v, at);
    values.push_back(std::move(v));
  }
  return values;
}

std::vector<std::string> Store(const HostOperationInfo& op, const std::vector<StoredValue>& values,
                               const std::uint32_t* words) {
  std::vector<std::string> lines;
  for (const StoredValue& v : values) {
    // Arguments may take more than one stack word, so the index is summed and not taken from the
    // position. If the two arguments before this one take 1 and 2 words, its address is at words[1
    // + 1 + 2], that is words[4].
    std::size_t word = 1;  // the key
    for (std::size_t i = 0; i < v.argument; ++i) word += StackWordsOf(op.words[i]);
    void* variable = reinterpret_cast<void*>(static_cast<std::uintptr_t>(words[word]));
    // No line is returned for a skipped argument, so the report shows only what was really stored.
    if (!variable) continue;
    StoreOne(v, variable);
    lines.push_back(Cat("argument ", std::to_string(v.argument + 1), " (", NameOf(v.word),
                        "): ", Held(v.word, variable)));
  }
  return lines;
}

}  // namespace kestrave::hostsim
