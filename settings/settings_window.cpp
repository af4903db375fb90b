#include "settings/settings_window.h"

// After windows.h (in the header): the cue banner messages.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

#include "json/platform.h"
#include "settings/settings_model.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace kestrave {
namespace {

// The linker places __ImageBase at the start of this module, and a module's handle is its load
// address, so this yields the library's own instance rather than the host program's.
HINSTANCE LibraryInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Posted by Close: ends the window's message loop, also from inside a message box.
constexpr UINT kCloseRequest = WM_APP + 1;

enum class ControlKind { kCheckBox, kLabel, kEditBox, kButton, kComboBox, kMark };

struct ControlLayout {
  SettingsControl id;
  ControlKind kind;
  int left, top, width, height;
  const char* text;
};

// The five settings keep the place and size they always had; the options follow below them.
constexpr int kWindowLeft = 50, kWindowTop = 50, kWindowWidth = 612, kWindowHeight = 720;

constexpr ControlLayout kControls[] = {
    {SettingsControl::kCheckBox1, ControlKind::kCheckBox, 16, 24, 192, 48, "开启文件链接"},
    {SettingsControl::kCheckBox2, ControlKind::kCheckBox, 248, 24, 192, 48, "关闭文件链接"},
    {SettingsControl::kLabel4, ControlKind::kLabel, 40, 72, 80, 176, "群聊转移"},
    {SettingsControl::kLabel1, ControlKind::kLabel, 64, 104, 112, 56, "机器人"},
    {SettingsControl::kEditBox1, ControlKind::kEditBox, 176, 88, 256, 72, ""},
    {SettingsControl::kLabel2, ControlKind::kLabel, 64, 200, 112, 56, "通知群"},
    {SettingsControl::kEditBox2, ControlKind::kEditBox, 176, 192, 256, 72, ""},
    {SettingsControl::kLabel3, ControlKind::kLabel, 16, 280, 152, 56, "私聊转移-机器人"},
    {SettingsControl::kEditBox3, ControlKind::kEditBox, 176, 272, 256, 72, ""},
    {SettingsControl::kLabel5, ControlKind::kLabel, 16, 360, 152, 56, "自定义目录（默认桌面）"},
    {SettingsControl::kEditBox4, ControlKind::kEditBox, 176, 352, 256, 72, ""},
    {SettingsControl::kButton1, ControlKind::kButton, 456, 16, 120, 392,
     "保存，群聊转移与私聊转移，只需要设置其中一个就可以"},
    {SettingsControl::kLabel6, ControlKind::kLabel, 16, 440, 152, 24, "分目录方式"},
    {SettingsControl::kComboBox1, ControlKind::kComboBox, 176, 436, 256, 160, ""},
    {SettingsControl::kMark1, ControlKind::kMark, 440, 440, 156, 24, ""},
    {SettingsControl::kLabel7, ControlKind::kLabel, 16, 476, 152, 24, "最大文件大小MB"},
    {SettingsControl::kEditBox5, ControlKind::kEditBox, 176, 472, 256, 28, ""},
    {SettingsControl::kMark2, ControlKind::kMark, 440, 476, 156, 24, ""},
    {SettingsControl::kLabel8, ControlKind::kLabel, 16, 512, 152, 24, "忽略扩展名"},
    {SettingsControl::kEditBox6, ControlKind::kEditBox, 176, 508, 256, 28, ""},
    {SettingsControl::kMark3, ControlKind::kMark, 440, 512, 156, 24, ""},
    {SettingsControl::kLabel9, ControlKind::kLabel, 16, 548, 152, 24, "最少剩余空间MB"},
    {SettingsControl::kEditBox7, ControlKind::kEditBox, 176, 544, 256, 28, ""},
    {SettingsControl::kMark4, ControlKind::kMark, 440, 548, 156, 24, ""},
    {SettingsControl::kCheckBox3, ControlKind::kCheckBox, 16, 580, 416, 28,
     "记录文件（每个文件在 文件记录.csv 里记一行）"},
    {SettingsControl::kMark5, ControlKind::kMark, 440, 584, 156, 24, ""},
    {SettingsControl::kCheckBox4, ControlKind::kCheckBox, 16, 612, 416, 28,
     "失败时回复（没有保存时在会话里回复原因）"},
    {SettingsControl::kMark6, ControlKind::kMark, 440, 616, 156, 24, ""},
    {SettingsControl::kButton2, ControlKind::kButton, 176, 648, 256, 30, "打开保存文件夹"},
};

// The edit box of each setting, in SettingsBox order.
constexpr std::array<SettingsControl, kSettingsBoxCount> kBoxControls = {
    SettingsControl::kEditBox1, SettingsControl::kEditBox2, SettingsControl::kEditBox3,
    SettingsControl::kEditBox4, SettingsControl::kEditBox5, SettingsControl::kEditBox6,
    SettingsControl::kEditBox7};

// What stands beside each box; the five settings have none.
constexpr std::array<SettingsControl, kSettingsBoxCount> kBoxMarks = {
    SettingsControl{},       SettingsControl{},       SettingsControl{},      SettingsControl{},
    SettingsControl::kMark2, SettingsControl::kMark3, SettingsControl::kMark4};

// The check box and mark of each switch, in SettingsSwitch order.
constexpr std::array<SettingsControl, kSettingsSwitchCount> kSwitchBoxes = {
    SettingsControl::kCheckBox3, SettingsControl::kCheckBox4};
constexpr std::array<SettingsControl, kSettingsSwitchCount> kSwitchMarks = {
    SettingsControl::kMark5, SettingsControl::kMark6};

std::atomic<FolderOpener> folderOpener{nullptr};

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::kLabel:
      return {L"STATIC", SS_LEFT, 0};
    case ControlKind::kMark:
      return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS, 0};
    case ControlKind::kComboBox:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::kEditBox:
      return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::kButton:
      break;
  }
  return {L"BUTTON", BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP, 0};
}

// Copying unit by unit loses nothing because wchar_t is 16 bits wide on Windows.
std::wstring Wide(std::string_view gbk) {
  const std::u16string units = json::platform::GbkToUtf16(gbk);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view text) {
  return json::platform::Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

int IdOf(SettingsControl control) { return static_cast<int>(control); }

HWND Control(HWND window, SettingsControl control) { return GetDlgItem(window, IdOf(control)); }

// The buffer has one unit more than the reported length, for the terminator GetWindowTextW writes;
// its return value excludes that terminator, and the resize trims to it. Five units of text give a
// buffer of 6 and a final size of 5; an empty box gives 1 and then 0.
std::string ControlText(HWND window, SettingsControl control) {
  HWND box = Control(window, control);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

bool IsChecked(HWND window, SettingsControl control) {
  return SendMessageW(Control(window, control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND window, SettingsControl control, bool checked) {
  SendMessageW(Control(window, control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// BM_SETCHECK sends no BN_CLICKED to the parent, so setting the marks from the click handler does
// not start another click.
void ShowMarks(HWND window, LinkMarks marks) {
  SetChecked(window, SettingsControl::kCheckBox1, marks.on);
  SetChecked(window, SettingsControl::kCheckBox2, marks.off);
}

// What the window's thread and procedure share; it lives on the thread's stack.
struct WindowState {
  SettingsWindow::Guard guard;
  SettingsModel model;
  std::string* linkSettingShown;
  HFONT font = nullptr;
  // Set while the boxes are filled at opening: that is no edit, and nothing is written.
  bool filling = false;
  // The directory box's own procedure, and the grey text it shows while it holds only blanks.
  WNDPROC directoryBoxProc = nullptr;
  std::wstring directoryCue = {};
};

LRESULT CALLBACK DirectoryBoxProc(HWND edit, UINT message, WPARAM wp, LPARAM lp);

WindowState* StateOfChild(HWND child) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(GetParent(child), GWLP_USERDATA));
}

bool HoldsOnlyBlanks(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(edit, text.data(), length + 1);
  return text.find_first_not_of(L" \t\x3000", 0) >= static_cast<std::size_t>(length);
}

// The cue in grey where the text would stand, as the system's cue banners draw it: only
// while the box holds no text and has not the focus.
bool PaintCue(HWND edit, const std::wstring& cue) {
  if (cue.empty() || GetFocus() == edit || !HoldsOnlyBlanks(edit)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(edit, &paint);
  RECT area;
  GetClientRect(edit, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const HGDIOBJ oldFont =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, cue.c_str(), static_cast<int>(cue.size()), &area,
            DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
  SelectObject(dc, oldFont);
  EndPaint(edit, &paint);
  return true;
}

// The cue banner messages answered by the box itself, so that they work whichever version of
// the edit control the host's process uses.
LRESULT HandleDirectoryBoxMessage(HWND edit, WindowState& state, UINT message, WPARAM wp,
                                  LPARAM lp) {
  switch (message) {
    case EM_SETCUEBANNER:
      state.directoryCue = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
      InvalidateRect(edit, nullptr, TRUE);
      return TRUE;
    case EM_GETCUEBANNER: {
      const auto size = static_cast<std::size_t>(lp);
      if (!wp || size == 0) return FALSE;
      const std::size_t copied = std::min(state.directoryCue.size(), size - 1);
      state.directoryCue.copy(reinterpret_cast<wchar_t*>(wp), copied);
      reinterpret_cast<wchar_t*>(wp)[copied] = L'\0';
      return TRUE;
    }
    case WM_PAINT:
      if (PaintCue(edit, state.directoryCue)) return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(edit, nullptr, TRUE);
      break;
    default:
      break;
  }
  return CallWindowProcW(state.directoryBoxProc, edit, message, wp, lp);
}

// The system's message font has the glyphs of the system's language.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  // Windows reads the structure's size from this field and fails the call if it is not set.
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

void CreateControls(HWND window, WindowState& state) {
  state.font = MessageFont();
  for (const ControlLayout& c : kControls) {
    const ControlClass cls = ClassOf(c.kind);
    HWND control = CreateWindowExW(
        cls.exStyle, cls.name, Wide(c.text).c_str(), WS_CHILD | WS_VISIBLE | cls.style, c.left,
        c.top, c.width, c.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(c.id))),
        LibraryInstance(), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  HWND directory = Control(window, SettingsControl::kEditBox4);
  state.directoryBoxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(directory, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DirectoryBoxProc)));
}

void SetText(HWND window, SettingsControl control, std::string_view text) {
  SetWindowTextW(Control(window, control), Wide(text).c_str());
}

void ShowFolderChoice(HWND window, const FolderChoice& choice) {
  HWND box = Control(window, SettingsControl::kComboBox1);
  for (const std::string& item : choice.items) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
  SendMessageW(box, CB_SETCURSEL, choice.selected, 0);
  SetText(window, SettingsControl::kMark1, choice.mark);
}

void Fill(HWND window, WindowState& state) {
  const SettingsShown shown = state.model.Open();
  state.filling = true;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    SetText(window, kBoxControls[i], shown.texts[i]);
    if (kBoxMarks[i] != SettingsControl{}) SetText(window, kBoxMarks[i], shown.marks[i]);
  }
  state.filling = false;
  SendMessageW(Control(window, SettingsControl::kEditBox4), EM_SETCUEBANNER, FALSE,
               reinterpret_cast<LPARAM>(Wide(shown.directoryCue).c_str()));
  ShowMarks(window, shown.linkMarks);
  ShowFolderChoice(window, shown.folders);
  for (std::size_t i = 0; i < kSettingsSwitchCount; ++i) {
    SetChecked(window, kSwitchBoxes[i], shown.switches[i].checked);
    SetText(window, kSwitchMarks[i], shown.switches[i].mark);
  }
  *state.linkSettingShown = shown.linkSetting;
}

void ShowMessage(HWND owner, std::string_view text, std::string_view title, UINT icon) {
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | icon);
}

void Save(HWND window, const WindowState& state) {
  SettingsTexts texts;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i)
    texts[i] = ControlText(window, kBoxControls[i]);
  if (state.model.Save(texts)) {
    ShowMessage(window, "保存成功", "信息", 0);
  } else {
    ShowMessage(window, "设置未能保存，无法写入文件：\r\n" + state.model.FileShown(), "保存失败",
                MB_ICONERROR);
  }
}

bool OpenInFileManager(const std::string& folder) {
  if (const FolderOpener opener = folderOpener.load()) return opener(folder);
  // "explore" opens folders only: a directory setting that names a program never starts it.
  const INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"explore", Wide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

// The folder the directory box names, made when missing, in the system's file manager.
void OpenFolder(HWND window, const WindowState& state) {
  const std::string text = ControlText(window, SettingsControl::kEditBox4);
  const std::string folder = state.model.FolderToOpen(text);
  if (!folder.empty() && OpenInFileManager(folder)) return;
  ShowMessage(window,
              "无法打开保存文件夹：\r\n" + (folder.empty() ? text : folder) +
                  (folder.empty() ? "\r\n（文件夹不存在，也无法新建）" : ""),
              "打开失败", MB_ICONERROR);
}

void OnTextChange(HWND window, WindowState& state, SettingsControl control) {
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    if (control != kBoxControls[i]) continue;
    const std::string mark =
        state.model.ChangeText(static_cast<SettingsBox>(i), ControlText(window, control));
    if (kBoxMarks[i] != SettingsControl{}) SetText(window, kBoxMarks[i], mark);
  }
}

void OnClick(HWND window, WindowState& state, SettingsControl control) {
  switch (control) {
    case SettingsControl::kCheckBox1:
    case SettingsControl::kCheckBox2: {
      const LinkBox clicked = control == SettingsControl::kCheckBox1 ? LinkBox::kOn : LinkBox::kOff;
      const LinkMarks marks{IsChecked(window, SettingsControl::kCheckBox1),
                            IsChecked(window, SettingsControl::kCheckBox2)};
      return ShowMarks(window, state.model.Click(clicked, marks));
    }
    case SettingsControl::kButton1:
      return Save(window, state);
    case SettingsControl::kButton2:
      return OpenFolder(window, state);
    default:
      break;
  }
  for (std::size_t i = 0; i < kSettingsSwitchCount; ++i) {
    if (control != kSwitchBoxes[i]) continue;
    state.model.Switch(static_cast<SettingsSwitch>(i), IsChecked(window, control));
    SetText(window, kSwitchMarks[i], "");
  }
}

void OnCommand(HWND window, WindowState& state, int id, int code) {
  const auto control = static_cast<SettingsControl>(id);
  if (code == EN_CHANGE && !state.filling) {
    OnTextChange(window, state, control);
  } else if (code == BN_CLICKED) {
    OnClick(window, state, control);
  } else if (code == CBN_SELCHANGE && control == SettingsControl::kComboBox1) {
    const auto index = SendMessageW(Control(window, control), CB_GETCURSEL, 0, 0);
    if (index >= 0) {
      SetText(window, SettingsControl::kMark1,
              state.model.ChooseFolders(static_cast<std::size_t>(index)));
    }
  }
}

bool IsMark(HWND control) {
  const auto id = static_cast<SettingsControl>(GetDlgCtrlID(control));
  return id == SettingsControl::kMark1 || id == SettingsControl::kMark2 ||
         id == SettingsControl::kMark3 || id == SettingsControl::kMark4 ||
         id == SettingsControl::kMark5 || id == SettingsControl::kMark6;
}

LRESULT HandleMessage(HWND window, WindowState& state, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
      CreateControls(window, state);
      Fill(window, state);
      return 0;
    case WM_COMMAND:
      OnCommand(window, state, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CTLCOLORSTATIC:
      // A mark stands out in red on the window's own background.
      if (IsMark(reinterpret_cast<HWND>(lp))) {
        const LRESULT brush = DefWindowProcW(window, message, wp, lp);
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(192, 0, 0));
        return brush;
      }
      break;
    case kCloseRequest:
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      if (state.font) DeleteObject(state.font);
      state.font = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wp, lp);
}

using MessageHandler = LRESULT (*)(HWND, WindowState&, UINT, WPARAM, LPARAM);

struct MessageCall {
  MessageHandler handler;
  WindowState* state;
  HWND window;
  UINT message;
  WPARAM wp;
  LPARAM lp;
  LRESULT result;
};

LRESULT GuardedCall(MessageHandler handler, WindowState& state, HWND window, UINT message,
                    WPARAM wp, LPARAM lp) {
  MessageCall call{handler, &state, window, message, wp, lp, 0};
  state.guard(
      [](void* context) {
        auto& c = *static_cast<MessageCall*>(context);
        c.result = c.handler(c.window, *c.state, c.message, c.wp, c.lp);
      },
      &call);
  return call.result;
}

// Thin: every message but the few before WM_NCCREATE runs inside the guard.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!state) return DefWindowProcW(window, message, wp, lp);
  return GuardedCall(&HandleMessage, *state, window, message, wp, lp);
}

LRESULT CALLBACK DirectoryBoxProc(HWND edit, UINT message, WPARAM wp, LPARAM lp) {
  return GuardedCall(&HandleDirectoryBoxMessage, *StateOfChild(edit), edit, message, wp, lp);
}

bool RegisterWindowClass() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = &WindowProc;
  cls.hInstance = LibraryInstance();
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // Windows expects a system colour index plus one here, so that index 0 is not mistaken for a
  // null brush.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  cls.lpszClassName = kSettingsWindowClass;
  // A class that is still registered counts as success.
  return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Waits for the first of `handles`, running the messages other threads send to this one
// meanwhile (the window's thread may send to windows of the caller's thread).
DWORD WaitRunningSentMessages(const HANDLE* handles, DWORD count) {
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_SENDMESSAGE);
    // The value just past the handles means a sent message is waiting: with two handles, 0 and 1
    // name a handle and 2 means messages. Other results, a failed wait included, end the loop.
    if (r != WAIT_OBJECT_0 + count) return r;
    MSG msg;
    // Peeking delivers pending sent messages as a side effect; PM_NOREMOVE and the filter leave
    // posted messages in the queue for the caller's own loop.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void BringToFront(HWND window) {
  // The asynchronous form does not wait for the window's thread, so a busy window cannot hold up
  // the caller here.
  ShowWindowAsync(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window);
}

}  // namespace

// What Open hands to the window's thread; it lives on Open's stack until `ready` is set.
struct WindowLaunch {
  SettingsWindow* owner;
  std::string settingsPath;
  HMODULE library;
  HANDLE ready;

  static DWORD WINAPI Run(void* param) {
    auto& launch = *static_cast<WindowLaunch*>(param);
    // Copied out first, because the launch record no longer exists once RunWindow has set the
    // event.
    const HMODULE library = launch.library;
    launch.owner->guard_([](void* p) { static_cast<WindowLaunch*>(p)->RunWindow(); }, &launch);
    // Releasing the reference and ending the thread must be one call into the system: after a
    // plain FreeLibrary, the code to return to might already be unloaded.
    FreeLibraryAndExitThread(library, 0);
  }

  void RunWindow() {
    WindowState state{owner->guard_, SettingsModel(std::move(settingsPath)),
                      &owner->linkSettingShown_};
    HWND window = nullptr;
    if (RegisterWindowClass()) {
      window = CreateWindowExW(0, kSettingsWindowClass, L"",
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               kWindowLeft, kWindowTop, kWindowWidth, kWindowHeight, nullptr,
                               nullptr, LibraryInstance(), &state);
    }
    if (window) ShowWindow(window, SW_SHOW);
    // Stored before the event is set, so Open does not return before the handle is published.
    owner->window_ = window;
    SetEvent(ready);  // from here on this launch record is gone
    if (!window) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (!IsDialogMessageW(window, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    // Closing by the user has already destroyed the window and ended the loop through WM_DESTROY;
    // after a close request it still exists and is destroyed here, on the thread that created it.
    if (IsWindow(window)) DestroyWindow(window);
    // Windows does not remove a library's window classes when it unloads, so a class left behind
    // would keep pointing at WindowProc in unmapped memory.
    UnregisterClassW(kSettingsWindowClass, LibraryInstance());
  }
};

SettingsWindow::~SettingsWindow() {
  if (thread_) CloseHandle(thread_);
}

void SettingsWindow::Open(std::string settingsPath) {
  std::lock_guard lock(mutex_);
  // A zero timeout only asks whether the thread still runs. If its window is live, that window is
  // raised and the new path is ignored; otherwise the old thread is waited for and a new one
  // started.
  if (thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
    HWND window = window_.load();
    if (window && IsWindow(window)) return BringToFront(window);
  }
  EndThread();
  StartThread(std::move(settingsPath));
}

void SettingsWindow::StartThread(std::string settingsPath) {
  // The thread's own reference keeps the library loaded while the window is open.
  HMODULE library = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&__ImageBase), &library)) {
    return;
  }
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WindowLaunch launch{this, std::move(settingsPath), library, ready};
  thread_ = ready ? CreateThread(nullptr, 0, &WindowLaunch::Run, &launch, 0, nullptr) : nullptr;
  if (thread_) {
    // Waiting on the thread too covers a run that ends before the event is set, for instance by an
    // exception. Until one of the two is signalled, launch must stay on this stack.
    const HANDLE handles[] = {ready, thread_};
    WaitRunningSentMessages(handles, 2);
  } else {
    // With no thread to give the reference back, it is released here.
    FreeLibrary(library);
  }
  if (ready) CloseHandle(ready);
}

void SettingsWindow::Close() {
  std::lock_guard lock(mutex_);
  if (!thread_) return;
  // Posting returns at once and leaves the window's thread to act on the request; EndThread then
  // waits for it.
  if (HWND window = window_.load()) PostMessageW(window, kCloseRequest, 0, 0);
  EndThread();
}

// Waits for a thread whose window is closed or closing.
void SettingsWindow::EndThread() {
  // Both callers hold mutex_. With no thread this does nothing, so Open can call it
  // unconditionally.
  if (!thread_) return;
  WaitRunningSentMessages(&thread_, 1);
  CloseHandle(thread_);
  thread_ = nullptr;
  window_ = nullptr;
}

void SetFolderOpenerForTests(FolderOpener opener) { folderOpener = opener; }

std::string SettingsWindow::linkSettingShown() const {
  // Waits while Open or Close is running, so a string that the window's thread is still writing is
  // not read.
  std::lock_guard lock(mutex_);
  return linkSettingShown_;
}

}  // namespace kestrave
