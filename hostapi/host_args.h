// Argument kinds of host operations. Each kind knows the word the host receives, how a given
// argument is laid out as 32-bit stack words, and what the host receives when the argument is
// left out. A kind with a temporary (the by-reference kinds) gives the host the temporary's
// address when the caller gives no variable; the temporary releases what the host stored.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostapi/host_memory.h"
#include "hostapi/host_records.h"
#include "hostapi/host_words.h"
#include "hostapi/lookup.h"

namespace kestrave {

// Stands for a left-out optional argument, so that a later one can be given:
// api.CreateGroupChat(robot, &friends, kestrave::omit, &groupNumber).
struct Omit {};
inline constexpr Omit omit{};

// Argument words of one call; the plug-in key comes first. No catalogue row needs more.
struct ArgWords {
  std::uint32_t word[40] = {};
  std::uint32_t count = 0;

  void Put(std::uint32_t w) { word[count++] = w; }
  void Put64(std::uint64_t w) {  // low half at the lower address
    Put(static_cast<std::uint32_t>(w));
    Put(static_cast<std::uint32_t>(w >> 32));
  }
  void PutAddress(const void* p) {
    Put(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
  }
};

// A text argument: the caller's own buffer, never null.
struct TextArg {
  const char* text;
  TextArg() : text("") {}
  TextArg(const char* t) : text(t ? t : "") {}                  // NOLINT: implicit by design
  TextArg(const std::string& t) : text(t.c_str()) {}            // NOLINT
  TextArg(const HostText& t) : text(t.get() ? t.get() : "") {}  // NOLINT
};

// A run of bytes passed as address and count; no bytes go as a null address.
struct BytesArg {
  const void* data = nullptr;
  std::int32_t size = 0;
  BytesArg() = default;
  BytesArg(const void* d, std::size_t n) : data(d), size(static_cast<std::int32_t>(n)) {}
  BytesArg(std::span<const std::uint8_t> b) : BytesArg(b.data(), b.size()) {}     // NOLINT
  BytesArg(const std::vector<std::uint8_t>& b) : BytesArg(b.data(), b.size()) {}  // NOLINT
  BytesArg(const std::string& b) : BytesArg(b.data(), b.size()) {}                // NOLINT
  BytesArg(const HostBytes& b) : BytesArg(b.bytes()) {}                           // NOLINT
};

namespace detail {

template <class>
inline constexpr bool kAlwaysFalse = false;  // for a static_assert that fires once instantiated

// Refuses, when the program is compiled, a value of type A for an argument of C++ type T where
// the implicit conversion would hide a mistake: a text or pointer that would reach the host as
// true, or a floating value whose fraction would be cut off. True when A is accepted.
template <class T, class A>
constexpr bool CheckArgValue() {
  using V = std::decay_t<A>;
  constexpr bool textForTruth =
      std::is_same_v<T, bool> && (std::is_pointer_v<V> || std::is_null_pointer_v<V>);
  constexpr bool floatForInteger = std::is_integral_v<T> && std::is_floating_point_v<V>;
  static_assert(!textForTruth,
                "kestrave: a text or pointer given for a truth value (bool) argument; "
                "pass true or false");
  static_assert(!floatForInteger,
                "kestrave: a floating value given for an integer or truth value argument; "
                "convert it explicitly");
  return !textForTruth && !floatForInteger;
}

}  // namespace detail

// A required number or truth value of a kit member, checked like the wrappers' arguments.
template <class T>
struct ValueArg {
  T value;
  template <std::convertible_to<T> U>
  ValueArg(U&& v) : value(static_cast<T>(std::forward<U>(v))) {  // NOLINT: implicit by design
    detail::CheckArgValue<T, U>();
  }
  operator T() const { return value; }  // NOLINT
};

// An optional argument of a kit member, wherever it stands: a value, or `omit` (or
// std::nullopt, or an empty std::optional), which leaves it out. A left-out one holds the
// type's default (0, false, the empty text) and `given` tells the two apart.
template <class T>
struct OptArg {
  T value{};
  bool given = false;
  OptArg() = default;
  OptArg(Omit) {}            // NOLINT: implicit by design
  OptArg(std::nullopt_t) {}  // NOLINT
  template <std::convertible_to<T> U>
  OptArg(U&& v) : value(static_cast<T>(std::forward<U>(v))), given(true) {  // NOLINT
    detail::CheckArgValue<T, U>();
  }
  template <std::convertible_to<T> U>
  OptArg(const std::optional<U>& v)  // NOLINT
      : value(v ? static_cast<T>(*v) : T()), given(v.has_value()) {
    detail::CheckArgValue<T, U>();
  }
};

namespace kind {

struct NoTemp {};

// What every kind shares: required, no temporary, nothing to do around the call.
struct Base {
  using Temp = NoTemp;
  static constexpr bool kOptional = false;
  // Runs before the lookup, so also when the operation is missing.
  template <class A>
  static void Before(A&&) {}
  // Runs after the host has returned.
  template <class A, class T>
  static void After(A&&, T&) {}
};

template <HostWord W>
struct Word : Base {
  static constexpr HostWord kWord = W;
};

struct I32 : Word<HostWord::I32> {
  static void Put(ArgWords& w, std::int32_t v, NoTemp&) { w.Put(static_cast<std::uint32_t>(v)); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put(0); }
};
struct I64 : Word<HostWord::I64> {
  static void Put(ArgWords& w, std::int64_t v, NoTemp&) { w.Put64(static_cast<std::uint64_t>(v)); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put64(0); }
};
struct Bool : Word<HostWord::Bool> {
  static void Put(ArgWords& w, bool v, NoTemp&) { w.Put(v ? 1u : 0u); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put(0); }
};
struct F64 : Word<HostWord::F64> {
  static void Put(ArgWords& w, double v, NoTemp&) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.Put64(bits);
  }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put64(0); }
};
struct Text : Word<HostWord::Text> {
  static void Put(ArgWords& w, TextArg t, NoTemp&) { w.PutAddress(t.text); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.PutAddress(""); }
};
struct Bytes : Word<HostWord::Bytes> {
  static void Put(ArgWords& w, BytesArg b, NoTemp&) {
    const bool none = b.size <= 0 || !b.data;
    w.PutAddress(none ? nullptr : b.data);
    w.Put(none ? 0u : static_cast<std::uint32_t>(b.size));
  }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put64(0); }
};
// A function of the plug-in's, or none (0).
struct Callback : Word<HostWord::Callback> {
  static void Put(ArgWords& w, const void* fn, NoTemp&) { w.PutAddress(fn); }
  template <class F>
  requires std::is_function_v<F>
  static void Put(ArgWords& w, F* fn, NoTemp&) { w.PutAddress(reinterpret_cast<const void*>(fn)); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.Put(0); }
};

// The address of the caller's variable's word that the host reads and stores into.
inline void* SlotOf(std::int32_t& v) { return &v; }
inline void* SlotOf(std::int64_t& v) { return &v; }
template <class T>
void* SlotOf(HostOwned<T>& owner) {
  return owner.Slot();
}

// By-reference kinds: the caller gives the address of its variable of type `Var`; left out
// (or given as nullptr) the host receives the address of a zeroed temporary, which releases
// whatever the host stored into it.
template <class Var, HostWord W>
struct Ref : Word<W> {
  using Type = Var;
  using Temp = Var;
  static void Put(ArgWords& w, Var* var, Var& temp) { w.PutAddress(SlotOf(var ? *var : temp)); }
  static void PutDefault(ArgWords& w, Var& temp) { w.PutAddress(SlotOf(temp)); }
};

using RefI32 = Ref<std::int32_t, HostWord::RefI32>;
using RefI64 = Ref<std::int64_t, HostWord::RefI64>;
using RefText = Ref<HostText, HostWord::RefText>;
using RefBytes = Ref<HostBytes, HostWord::RefBytes>;
using RefI64Array = Ref<HostI64Array, HostWord::RefI64Array>;
template <class Kind>
struct RefRecord : Ref<HostRecord<Kind>, HostWord::RefRecord> {
  static constexpr std::string_view kRecord = Kind::kName;
};
template <class Kind>
struct RefRecordArray : Ref<HostRecordArray<Kind>, HostWord::RefRecordArray> {
  static constexpr std::string_view kRecord = Kind::kName;
};

// A caller's i64 variable for which the host fills a text of the wrapper's: the variable is set
// to 0 before the lookup (so also when the operation is missing) and then to the text read as a
// decimal number; the text is released.
struct RefI64FromText : Word<HostWord::RefText> {
  using Type = std::int64_t;
  using Temp = HostText;
  static void Before(std::int64_t* var) {
    if (var) *var = 0;
  }
  static void Put(ArgWords& w, std::int64_t*, HostText& temp) { PutDefault(w, temp); }
  static void PutDefault(ArgWords& w, HostText& temp) { w.PutAddress(temp.Slot()); }
  static void After(std::int64_t* var, HostText& temp) {
    if (var) *var = ReadDecimal(temp.view());
  }
};

// A caller's byte-array variable that the host never sees: the host receives a temporary of
// the wrapper's that starts as an empty byte array, and the caller's variable ends up with what
// the temporary then holds. It is emptied before the lookup, so it also ends up empty when the
// operation is missing.
struct RefBytesFromEmpty : Word<HostWord::RefBytes> {
  using Type = HostBytes;
  using Temp = HostBytes;
  static void Before(HostBytes* var) {
    if (var) var->Reset();
  }
  static void Put(ArgWords& w, HostBytes*, HostBytes& temp) { PutDefault(w, temp); }
  static void PutDefault(ArgWords& w, HostBytes& temp) {
    temp = HostBytes::Copy({});
    w.PutAddress(temp.Slot());
  }
  static void After(HostBytes* var, HostBytes& temp) {
    if (var) *var = std::move(temp);
  }
};

// Marks a kind optional: the caller may leave it out (at the end, or with `omit`).
template <class K>
struct Opt : K {
  static constexpr bool kOptional = true;
};

// An optional value kind for which the host receives `V` when it is left out.
template <class K, auto V>
struct OptOr : Opt<K> {
  static void PutDefault(ArgWords& w, NoTemp& t) { K::Put(w, V, t); }
};

// A text known when the program is compiled, usable as a template argument.
template <std::size_t N>
struct FixedText {
  char chars[N];
  constexpr FixedText(const char (&t)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) chars[i] = t[i];
  }
};

// An optional text for which the host receives `T` when it is left out; a given text, the
// empty one included, goes unchanged.
template <FixedText T>
struct OptTextOr : Opt<Text> {
  static void PutDefault(ArgWords& w, NoTemp&) { w.PutAddress(T.chars); }
};

// An i32 whose negative values reach the host as 0.
struct I32NonNegative : I32 {
  static void Put(ArgWords& w, std::int32_t v, NoTemp& t) { I32::Put(w, v < 0 ? 0 : v, t); }
};

// An optional i32 that reaches the host as `Fallback` when left out or outside [Lo, Hi].
template <std::int32_t Lo, std::int32_t Hi, std::int32_t Fallback>
struct OptI32Within : Opt<I32> {
  static void Put(ArgWords& w, std::int32_t v, NoTemp& t) {
    I32::Put(w, v < Lo || v > Hi ? Fallback : v, t);
  }
  static void PutDefault(ArgWords& w, NoTemp& t) { I32::Put(w, Fallback, t); }
};

// An optional i32 that reaches the host as `Fallback` when left out, 0 or negative.
template <std::int32_t Fallback>
struct OptI32PositiveOr : Opt<I32> {
  static void Put(ArgWords& w, std::int32_t v, NoTemp& t) { I32::Put(w, v > 0 ? v : Fallback, t); }
  static void PutDefault(ArgWords& w, NoTemp& t) { I32::Put(w, Fallback, t); }
};

// The host receives this word from the caller's argument number `CallerIndex` (0 = first
// after the key) instead of the argument at its own position.
template <std::size_t CallerIndex, class K>
struct At : K {
  static constexpr std::size_t kCallerIndex = CallerIndex;
};

template <class K, std::size_t HostIndex>
constexpr std::size_t CallerIndexOf() {
  if constexpr (requires { K::kCallerIndex; })
    return K::kCallerIndex;
  else
    return HostIndex;
}

}  // namespace kind
}  // namespace kestrave
