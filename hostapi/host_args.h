// Argument and result kinds of host operations. Each kind knows how it is laid out as 32-bit
// stack words, what the host receives when an optional argument is left out, and what must be
// released from a wrapper's own temporary afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "hostapi/host_memory.h"

namespace kestrave {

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
  TextArg(const char* t) : text(t ? t : "") {}        // NOLINT: implicit by design
  TextArg(const std::string& t) : text(t.c_str()) {}  // NOLINT
};

// A run of bytes passed as address and count.
struct BytesArg {
  const void* data = nullptr;
  std::int32_t size = 0;
};

namespace kind {

struct NoTemp {};

// Value kinds: left out, they reach the host as zero words.
template <class T, int Words>
struct Value {
  using Type = T;
  using Temp = NoTemp;
  static constexpr bool kOptional = false;
  static void PutDefault(ArgWords& w, NoTemp&) {
    for (int i = 0; i < Words; ++i) w.Put(0);
  }
  static void Release(NoTemp&) {}
};

struct I32 : Value<std::int32_t, 1> {
  static void Put(ArgWords& w, std::int32_t v) { w.Put(static_cast<std::uint32_t>(v)); }
};
struct I64 : Value<std::int64_t, 2> {
  static void Put(ArgWords& w, std::int64_t v) { w.Put64(static_cast<std::uint64_t>(v)); }
};
struct Bool : Value<bool, 1> {
  static void Put(ArgWords& w, bool v) { w.Put(v ? 1u : 0u); }
};
struct F64 : Value<double, 2> {
  static void Put(ArgWords& w, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.Put64(bits);
  }
};
struct Callback : Value<const void*, 1> {
  static void Put(ArgWords& w, const void* fn) { w.PutAddress(fn); }
};
struct Bytes : Value<BytesArg, 2> {
  static void Put(ArgWords& w, BytesArg b) {
    w.PutAddress(b.data);
    w.Put(static_cast<std::uint32_t>(b.size));
  }
};
struct Text {
  using Type = TextArg;
  using Temp = NoTemp;
  static constexpr bool kOptional = false;
  static void Put(ArgWords& w, TextArg t) { w.PutAddress(t.text); }
  static void PutDefault(ArgWords& w, NoTemp&) { w.PutAddress(""); }
  static void Release(NoTemp&) {}
};

// By-reference kinds: the address of the caller's variable; left out, the address of a zeroed
// temporary of the wrapper's. T is the variable's type.
template <class T>
struct Ref {
  using Type = T*;
  using Temp = T;
  static constexpr bool kOptional = false;
  static void Put(ArgWords& w, T* var) { w.PutAddress(var); }
  static void PutDefault(ArgWords& w, T& temp) { w.PutAddress(&temp); }
  static void Release(T& temp) {
    // A text or block the host stored into the temporary is dropped to the process heap.
    if constexpr (std::is_pointer_v<T>)
      FreeHostMemory(const_cast<void*>(static_cast<const void*>(temp)));
  }
};

// Marks a kind optional: the caller may leave it (and all after it) out.
template <class K>
struct Opt : K {
  static constexpr bool kOptional = true;
};

// An optional value kind for which the operation substitutes `V` when it is left out.
template <class K, auto V>
struct OptOr : Opt<K> {
  static void PutDefault(ArgWords& w, typename K::Temp&) { K::Put(w, V); }
};

}  // namespace kind
}  // namespace kestrave
