/*
 * Turns the host's event records into calls on the transfer code. Each handler first builds a
 * RecordCopy with the layout of its event and takes the fields it needs from that copy. The
 * message handlers use the settings path that KsAppStart stores.
 */
#include "plugin/events.h"

#include "hostapi/host_memory.h"
#include "plugin/module.h"
#include "plugin/records.h"
#include "plugin/transfer_state.h"
#include "transfer/group_transfer.h"
#include "transfer/private_transfer.h"

namespace kestrave {

void HandlePrivateMessage(const void* record) {
  const RecordCopy copy(record, kPrivateMessageLayout);
  using namespace private_message;
  // The sender precedes the robot here, unlike in the group call; both are 64-bit integers, so
  // swapping them would still compile.
  TransferPrivateFile(Module().hostApi, Transfer().settingsPath, copy.Int64At(kFromAccount),
                      copy.Int64At(kRobotAccount), copy.TextAt(kMessageText));
}

void HandleGroupMessage(const void* record) {
  const RecordCopy copy(record, kGroupMessageLayout);
  using namespace group_message;
  TransferGroupFile(Module().hostApi, Transfer().settingsPath, copy.Int64At(kRobotAccount),
                    copy.Int64At(kGroupNumber), copy.Int64At(kFromAccount),
                    copy.TextAt(kMessageText));
}

void HandleGuildPush(const void* record) { const RecordCopy copy(record, kGuildPushLayout); }

void HandleFrameworkEvent(const void* record) {
  const RecordCopy copy(record, kFrameworkEventLayout);
}

char* AnswerPluginMessage(const void* record) {
  const RecordCopy copy(record, kPluginMessageLayout);
  const char* text = copy.TextAt(plugin_message::kReturnedText);
  return text ? NewHostText(text) : nullptr;
}

}  // namespace kestrave
