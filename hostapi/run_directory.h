// The run directory: the directory of the host's executable.
#pragma once

#include <string>

namespace kestrave {

// The directory of the process's executable, without a trailing backslash; empty when the
// system gives no path.
std::wstring RunDirectory();

}  // namespace kestrave
