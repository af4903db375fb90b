// What the plug-in does with each event record (the bodies of the event exports).
#pragma once

namespace kestrave {

void HandlePrivateMessage(const void* record);
void HandleGroupMessage(const void* record);
void HandleGuildPush(const void* record);
void HandleFrameworkEvent(const void* record);
// A copy of the record's returned text for the host, or null.
char* AnswerPluginMessage(const void* record);

}  // namespace kestrave
