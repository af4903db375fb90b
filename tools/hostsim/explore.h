// hostsim --explore: the plug-in runs on generated events, batch after batch, each batch in a
// child run of hostsim, so that a fault ends only that run. The first fault found is reduced
// by further child runs to the fewest events, then the shortest texts, that still give the
// same fault, and written as a scenario that reproduces it.
#pragma once

#include "tools/hostsim/runner.h"

namespace kestrave::hostsim {

// Exit code kAllMet when no fault was found, kFaulted when one was (and written), kBadScenario
// or kBadPlugin as a run's.
ExitCode Explore(const Options& options);

}  // namespace kestrave::hostsim
