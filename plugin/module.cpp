#include "plugin/module.h"

#include <windows.h>

#include <memory>
#include <string>

#include "json/json.h"

namespace kestrave {
namespace {

std::unique_ptr<ModuleState> state;

// The directory of the host's executable, without a trailing backslash.
std::wstring RunDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

void StartModule() {
  if (state) return;
  const std::wstring dir = RunDirectory();
  if (!dir.empty()) SetCurrentDirectoryW(dir.c_str());
  state = std::make_unique<ModuleState>();
  json::PrepareHeap();
}

void StopModule() {
  if (!state) return;
  state->hostApi.SetKeyAndTable(nullptr, nullptr);
  state.reset();
  json::ReleaseConstants();
}

ModuleState& Module() { return *state; }

std::string_view AppName() { return state ? std::string_view(state->appName) : std::string_view(); }

void SetAppName(std::string_view name) { state->appName.assign(name); }

}  // namespace kestrave
