// PluginInfo: collects the registration values of a plug-in and writes the registration text
// the host reads from the first export.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "plugin/permissions.h"

namespace kestrave {

// The host operations that can be requested, index 1 first.
std::span<const char* const> PermissionNames();

class PluginInfo {
 public:
  // Removes / \ : * ? " < > | ' CR LF from `text`, character by character (bytes inside a
  // two-byte character are never touched).
  static void StripFileNameChars(std::string& text);
  // Doubles backslashes and escapes double quotes, CR and LF; nothing else.
  static std::string EscapeJsonText(std::string_view text);

  // Strips the caller's name, makes it the module's registered name and installs the
  // run-time fault report that shows it.
  void SetName(std::string& name);
  void SetAuthor(std::string_view text) { textValues_[0] = EscapeJsonText(text); }
  void SetVersion(std::string_view text) { textValues_[1] = EscapeJsonText(text); }
  void SetDescription(std::string_view text) { textValues_[2] = EscapeJsonText(text); }

  void SetTicketEntry(std::int32_t a) { numberValues_[0] = a; }
  void SetVerifyCodeEntry(std::int32_t a) { numberValues_[1] = a; }
  void SetStartEntry(std::int32_t a) { numberValues_[2] = a; }
  void SetStopEntry(std::int32_t a) { numberValues_[3] = a; }
  void SetUnloadEntry(std::int32_t a) { numberValues_[4] = a; }
  void SetSettingsEntry(std::int32_t a) { numberValues_[5] = a; }
  void SetPrivateEntry(std::int32_t a) { numberValues_[6] = a; }
  void SetGroupEntry(std::int32_t a) { numberValues_[7] = a; }
  void SetGuildEntry(std::int32_t a) { numberValues_[8] = a; }
  void SetEventEntry(std::int32_t a) { numberValues_[9] = a; }
  void SetPluginMessageEntry(std::int32_t a) { numberValues_[10] = a; }

  // Adds one request; an index outside 1..372 or a blank description adds nothing.
  void RequestPermission(std::int32_t index, std::string_view description);
  void RequestPermissions(std::span<const std::int32_t> indexes, std::string_view description);
  // The same by name: info.RequestPermissions({permission::SendGroupMessage}, "...").
  void RequestPermission(Permission permission, std::string_view description) {
    RequestPermission(permission.index, description);
  }
  void RequestPermissions(std::initializer_list<Permission> permissions,
                          std::string_view description) {
    for (const Permission p : permissions) RequestPermission(p.index, description);
  }
  void RequestAllPermissions(std::string_view description);

  // The registration text; the object is not changed.
  std::string BuildJson() const;

  PluginInfo Clone() const { return *this; }

 private:
  std::array<std::int32_t, 11> numberValues_{};
  std::array<std::string, 3> textValues_{};
  std::string permissionBuffer_;  // members of the permission object, each followed by ','
};

}  // namespace kestrave
