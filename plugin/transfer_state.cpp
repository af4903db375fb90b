#include "plugin/transfer_state.h"

#include <memory>

#include "transfer/download_watch.h"

namespace kestrave {
namespace {

std::unique_ptr<TransferState> state;

}  // namespace

void StartTransferState() {
  if (state) return;
  state = std::make_unique<TransferState>();
  Downloads().SetGuard(&GuardCall);
}

void StopTransferState() { state.reset(); }

TransferState& Transfer() { return *state; }

}  // namespace kestrave
