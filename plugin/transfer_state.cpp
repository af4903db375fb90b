/*
 * Holds the one transfer state; starting again keeps the existing object, and stopping without one
 * does nothing.
 */
#include "plugin/transfer_state.h"

#include <memory>

namespace kestrave {
namespace {

std::unique_ptr<TransferState> state;

}  // namespace

void StartTransferState() {
  if (!state) state = std::make_unique<TransferState>();
}

void StopTransferState() { state.reset(); }

TransferState& Transfer() { return *state; }

}  // namespace kestrave
