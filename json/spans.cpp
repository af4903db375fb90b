#include "json/spans.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "json/platform.h"
#include "json/spin_hold.h"

namespace kestrave::json::detail {

namespace {

// What is kept between parses: the blocks of a few parses of texts of different sizes (a tape's
// cells and texts each), at most kKeptBytes committed, none reserved beyond kKeptReservation,
// none left unused past kIdleMs.
constexpr std::size_t kKeptSpans = 8;
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
constexpr std::size_t kKeptReservation = std::size_t{256} << 20;
constexpr std::uint64_t kIdleMs = 5000;
// A block grows by an eighth, at least by this many bytes.
constexpr std::size_t kCommitStep = std::size_t{64} << 10;
constexpr std::size_t kReserveAtLeast = std::size_t{1} << 20;

std::atomic_flag keptBusy = ATOMIC_FLAG_INIT;
Span* kept = nullptr;  // most recently kept first
std::size_t keptBytes = 0;
std::atomic<std::size_t> mappedBytes{0};

std::size_t PageUp(std::size_t bytes) {
  return (bytes + platform::kPageBytes - 1) & ~(platform::kPageBytes - 1);
}

void Release(Span* span) {
  mappedBytes.fetch_sub(span->committed, std::memory_order_relaxed);
  platform::ReleaseSpan(span, span->reserved);
}

// Takes out of the kept list (under its lock) the span after link, or the first when link is
// nullptr.
Span* Unlink(Span* link) {
  Span*& from = link ? link->nextKept : kept;
  Span* span = from;
  from = span->nextKept;
  keptBytes -= span->committed;
  return span;
}

// Takes out (under the lock) the spans beyond the caps and those left idle, oldest first; they
// are given back by the caller, outside the lock, through their nextKept chain.
Span* UnlinkSurplus(std::uint64_t now) {
  Span* surplus = nullptr;
  Span* previous = nullptr;
  std::size_t count = 0, bytes = 0;
  for (Span* span = kept; span;) {
    Span* next = span->nextKept;
    ++count;
    bytes += span->committed;
    if (count > kKeptSpans || bytes > kKeptBytes || now - span->keptAt > kIdleMs) {
      bytes -= span->committed;
      --count;
      Unlink(previous);
      span->nextKept = surplus;
      surplus = span;
    } else {
      previous = span;
    }
    span = next;
  }
  return surplus;
}

void ReleaseChain(Span* chain) {
  while (chain) {
    Span* next = chain->nextKept;
    Release(chain);
    chain = next;
  }
}

// The address space reserved for a span of bytes: the next power of two, so that a span serves
// the next text of about the same size, and only those (a small text does not take the span of a
// large one, whose pages it would give back).
std::size_t ReservationFor(std::size_t bytes) {
  if (bytes > SIZE_MAX / 2) return PageUp(bytes);  // no power of two above it fits
  return PageUp(std::max(kReserveAtLeast, std::bit_ceil(bytes)));
}

// Pages a kept span lacks for commit bytes; of two with as few, the smaller is taken, so the
// larger stays for a block that needs it.
bool Fits(const Span* span, const Span* best, std::size_t commit) {
  const auto lacks = [commit](const Span* s) {
    return commit > s->committed ? commit - s->committed : 0;
  };
  return !best || lacks(span) < lacks(best) ||
         (lacks(span) == lacks(best) && span->committed < best->committed);
}

// The kept span of the reservation for bytes that lacks the fewest pages for commit bytes, taken
// off the list; nullptr when none is kept.
Span* TakeKept(std::size_t bytes, std::size_t commit) {
  const std::size_t reserved = ReservationFor(bytes);
  Span* surplus = nullptr;
  Span* found = nullptr;
  {
    SpinHold hold(keptBusy);
    Span* before = nullptr;
    for (Span *span = kept, *previous = nullptr; span; previous = span, span = span->nextKept) {
      if (span->reserved == reserved && Fits(span, found, commit)) {
        found = span;
        before = previous;
      }
    }
    if (found) Unlink(before);
    surplus = UnlinkSurplus(platform::Milliseconds());
  }
  ReleaseChain(surplus);
  return found;
}

Span* NewSpan(std::size_t bytes) {
  std::size_t reserved = ReservationFor(bytes);
  void* memory = platform::ReserveSpan(reserved);
  if (!memory) memory = platform::ReserveSpan(reserved = PageUp(bytes));
  if (!memory) return nullptr;
  if (!platform::CommitSpan(memory, 0, platform::kPageBytes)) {
    platform::ReleaseSpan(memory, reserved);
    return nullptr;
  }
  auto* span = static_cast<Span*>(memory);
  span->reserved = reserved;
  span->committed = platform::kPageBytes;
  span->keptAt = 0;
  span->nextKept = nullptr;
  mappedBytes.fetch_add(span->committed, std::memory_order_relaxed);
  return span;
}

}  // namespace

std::size_t GrownSpanSize(std::size_t bytes) { return bytes + std::max(kCommitStep, bytes / 8); }

Span* TakeSpan(std::size_t bytes, std::size_t commit) {
  Span* span = TakeKept(bytes, commit);
  if (!span) span = NewSpan(bytes);
  if (span && !CommitSpanTo(span, commit)) {
    GiveSpan(span);
    return nullptr;
  }
  return span;
}

bool CommitSpanTo(Span* span, std::size_t bytes) {
  if (bytes <= span->committed) return true;
  const std::size_t to = std::min(span->reserved, PageUp(bytes));
  if (!platform::CommitSpan(span, span->committed, to)) return false;
  mappedBytes.fetch_add(to - span->committed, std::memory_order_relaxed);
  span->committed = to;
  return true;
}

void TrimSpan(Span* span, std::size_t used) {
  const std::size_t keep = PageUp(used);
  if (span->committed <= GrownSpanSize(keep)) return;
  platform::DecommitSpan(span, keep, span->committed);
  mappedBytes.fetch_sub(span->committed - keep, std::memory_order_relaxed);
  span->committed = keep;
}

void GiveSpan(Span* span) {
  if (span->reserved > kKeptReservation || span->committed > kKeptBytes) {
    Release(span);
    return;
  }
  Span* surplus = nullptr;
  {
    SpinHold hold(keptBusy);
    span->keptAt = platform::Milliseconds();
    span->nextKept = kept;
    kept = span;
    keptBytes += span->committed;
    surplus = UnlinkSurplus(span->keptAt);
  }
  ReleaseChain(surplus);
}

std::size_t MappedSpanBytes() { return mappedBytes.load(std::memory_order_relaxed); }

std::size_t KeptSpanBytes() {
  SpinHold hold(keptBusy);
  return keptBytes;
}

void ReleaseKeptSpans() {
  Span* chain = nullptr;
  {
    SpinHold hold(keptBusy);
    chain = kept;
    kept = nullptr;
    keptBytes = 0;
  }
  ReleaseChain(chain);
}

}  // namespace kestrave::json::detail
