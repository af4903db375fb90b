// Running one external tool: started directly (no command interpreter) by its absolute path,
// window hidden, in a given directory, waited for up to a time limit.
#pragma once

#include <cstdint>
#include <string>

namespace kestrave::media {

struct ToolRun {
  enum class Outcome { kEnded, kNotStarted, kTimedOut };
  Outcome outcome;
  std::uint32_t code;  // the exit code when ended, the system error when not started
};

// Starts `program` with `commandLine` (its own name first, as the tool expects it) in
// `directory`. A tool still running after `limitMs` is ended and reported as timed out.
ToolRun RunTool(const std::wstring& program, std::wstring commandLine,
                const std::wstring& directory, std::uint32_t limitMs);

}  // namespace kestrave::media
