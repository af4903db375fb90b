// The entry points of the host's operations: one small thunk per slot of kHostOperations,
// each loading its slot number and jumping to a common entry that hands the arguments to
// KestraveHostDispatch and returns as a stdcall function with that operation's argument size.
#pragma once

#define KESTRAVE_HOST_THUNK_COUNT 512
#define KESTRAVE_HOST_THUNK_SIZE 16

#ifndef __ASSEMBLER__
#include <cstdint>

namespace kestrave::hostsim {

// What the dispatcher hands back to the common entry: EAX, EDX and the bytes to pop.
struct DispatchResult {
  std::uint32_t eax;
  std::uint32_t edx;
  std::uint32_t popBytes;
};

}  // namespace kestrave::hostsim

extern "C" {
// The first thunk; thunk i starts KESTRAVE_HOST_THUNK_SIZE * i bytes after it.
void KestraveHostThunks();
// Called by the common entry with the slot, the address of the key word and the result.
void KestraveHostDispatch(std::uint32_t slot, const std::uint32_t* words,
                          kestrave::hostsim::DispatchResult* result);
}
#endif
