/*
 * Keeps the one module state in an owning pointer; whether it is null decides if start-up and
 * tear-down have anything to do.
 */
#include "plugin/module.h"

#include <windows.h>

#include <memory>

#include "hostapi/run_directory.h"
#include "json/json.h"

namespace kestrave {
namespace {

std::unique_ptr<ModuleState> state;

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

// Dereferences the state without a check, unlike AppName, so StartModule must have run before.
void SetAppName(std::string_view name) { state->appName.assign(name); }

}  // namespace kestrave
