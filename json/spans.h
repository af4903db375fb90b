// Spans: address space the library maps itself for the blocks a parse writes its tape into.
// A parse takes a span kept from an earlier one when one is large enough, so in a steady state
// it writes only pages it wrote before: it takes no memory from the system and causes no page
// faults, whatever the size of the text. A span's pages are committed as its block grows, and
// those far beyond what the block holds are given back when the block gets its final size, so
// a document commits about what it holds. Freed spans are kept for the next parse: a few, of a
// capped number of committed bytes, each given back when no parse has taken it for a while, and
// all of them by ReleaseKeptSpans (at unload).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrave::json::detail {

struct Span {
  std::size_t reserved;   // bytes of address space
  std::size_t committed;  // bytes usable from the start, this head included
  std::uint64_t keptAt;   // when it was last kept
  Span* nextKept;
};
// The span's own head; its owner's bytes follow.
inline constexpr std::size_t kSpanHead = 32;
static_assert(sizeof(Span) <= kSpanHead);

// A span of at least bytes (its head included), with at least commit bytes committed: a kept
// one when one is large enough, else a new one. nullptr when the system refuses.
Span* TakeSpan(std::size_t bytes, std::size_t commit);
// What a block of bytes grows to when it needs more room: an eighth more, at least 64 KB.
std::size_t GrownSpanSize(std::size_t bytes);
// The span's committed bytes made at least bytes (at most its reservation); false when the
// system refuses.
bool CommitSpanTo(Span* span, std::size_t bytes);
// The span's pages beyond its first used bytes given back when they are more than a growth
// would have committed; the rest stays committed.
void TrimSpan(Span* span, std::size_t used);
// A span no longer used: kept for the next parse, or given back to the system.
void GiveSpan(Span* span);

// Committed bytes of every span, in use and kept, and of the kept ones alone.
std::size_t MappedSpanBytes();
std::size_t KeptSpanBytes();
// Gives every kept span back to the system.
void ReleaseKeptSpans();

}  // namespace kestrave::json::detail
