// The one routine through which every host operation is called.
#pragma once

#include <cstdint>

namespace kestrave {

// Pushes `count` 32-bit argument words (words[0] ends at the lowest address), calls `address`
// and returns EDX:EAX. The routine restores its own stack pointer afterwards, so operations
// that remove their arguments (stdcall) and operations that leave them (cdecl) both work.
extern "C" std::uint64_t KestraveCallHost(std::uint32_t address, const std::uint32_t* words,
                                          std::uint32_t count);

}  // namespace kestrave
