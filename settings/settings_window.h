// The settings window: the five settings shown, edited and saved. It runs on a thread of its
// own with its own message loop, so it stays responsive whatever the thread that opened it
// does, and the thread holds a reference on the library until the window has closed.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

namespace kestrave {

// The window's class, registered with the library's own instance.
inline constexpr wchar_t kSettingsWindowClass[] = L"KestraveSettingsWindow";

// The controls, named one to one after the window's layout (选择框1 is kCheckBox1, 编辑框1
// kEditBox1, 标签1 kLabel1, 按钮1 kButton1); the value is the control's id.
enum class SettingsControl : int {
  kCheckBox1 = 101,  // link on
  kCheckBox2,        // link off
  kLabel4,           // names the two group-transfer rows
  kLabel1,
  kEditBox1,  // the group robot
  kLabel2,
  kEditBox2,  // the notified group
  kLabel3,
  kEditBox3,  // the private robot
  kLabel5,
  kEditBox4,  // the directory
  kButton1,   // Save
  // Below the five settings, a row per option: its name, its control and what stands beside
  // a value the transfers cannot read.
  kLabel6,
  kComboBox1,  // "分目录方式"
  kMark1,
  kLabel7,
  kEditBox5,  // "最大文件大小MB"
  kMark2,
  kLabel8,
  kEditBox6,  // "忽略扩展名"
  kMark3,
  kLabel9,
  kEditBox7,  // "最少剩余空间MB"
  kMark4,
  kCheckBox3,  // "记录文件"
  kMark5,
  kCheckBox4,  // "失败时回复"
  kMark6,
  kButton2,  // opens the folder files go to
};

// Opens `folder` (GBK, an existing folder) in the system's file manager; true when it did.
using FolderOpener = bool (*)(const std::string& folder);
// From now on the window opens folders with `opener`, or the system's file manager again for
// null. Only the test build of the DLL exports a way to call this.
void SetFolderOpenerForTests(FolderOpener opener);

class SettingsWindow {
 public:
  // Runs body(context) and keeps every exception inside it; the window's thread and its
  // window procedure run through it.
  using Guard = void (*)(void (*body)(void* context), void* context);

  explicit SettingsWindow(Guard guard) : guard_(guard) {}
  // Never waits for the window's thread: the library's entry point may be running this.
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Opens the window for the settings file at `settingsPath` (empty before the host has named
  // the data directory) and returns once it is shown; an open window is brought to the front
  // instead.
  void Open(std::string settingsPath);

  // Closes an open window and waits until its thread has ended.
  void Close();

  // The link setting read when the window last opened.
  std::string linkSettingShown() const;

 private:
  friend struct WindowLaunch;
  void StartThread(std::string settingsPath);
  void EndThread();

  const Guard guard_;
  mutable std::mutex mutex_;
  HANDLE thread_ = nullptr;
  std::atomic<HWND> window_{nullptr};
  std::string linkSettingShown_;
};

}  // namespace kestrave
