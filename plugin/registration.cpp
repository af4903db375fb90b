/*
 * Fills a PluginInfo and returns its JSON. SetName writes to the module state and BuildJson reads
 * the name from there, so StartModule must come first. Entry points not set here go out as 0.
 */
#include "plugin/registration.h"

#include "plugin/identity.h"
#include "plugin/plugin_info.h"

namespace kestrave {

std::string BuildRegistration(const EntryPoints& entries) {
  PluginInfo info;
  // SetName strips the text in place, so it gets a copy it may change.
  std::string name = identity::kName;
  info.SetName(name);
  info.SetAuthor(identity::kAuthor);
  info.SetDescription(std::string(identity::kDescriptionHead) + identity::kAfterSalesGroup);
  info.SetVersion(identity::kVersion);
  info.SetStartEntry(entries.start);
  info.SetStopEntry(entries.stop);
  info.SetUnloadEntry(entries.unload);
  info.SetSettingsEntry(entries.settings);
  info.SetPrivateEntry(entries.privateMessage);
  info.SetGroupEntry(entries.groupMessage);
  info.SetGuildEntry(entries.guildPush);
  info.SetEventEntry(entries.event);
  info.RequestPermission(permission::Log, "这是申请单个权限的例子");
  info.RequestPermissions({permission::SetLocationSharing, permission::ReportLocation},
                          "这是申请多个权限的例子");
  // Runs over the whole list, so the permissions requested above are written a second time with
  // this description.
  info.RequestAllPermissions("这是申请所有权限的例子");
  return info.BuildJson();
}

}  // namespace kestrave
