#include "settings/settings_window.h"

// After windows.h (in the header): the cue banner messages.
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "json/platform.h"
#include "settings/settings_model.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace kestrave {
namespace {

HINSTANCE LibraryInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Posted by Close: ends the window's message loop, also from inside a message box.
constexpr UINT kCloseRequest = WM_APP + 1;

enum class ControlKind { kCheckBox, kLabel, kEditBox, kButton };

struct ControlLayout {
  SettingsControl id;
  ControlKind kind;
  int left, top, width, height;
  const char* text;
};

constexpr int kWindowLeft = 50, kWindowTop = 50, kWindowWidth = 612, kWindowHeight = 457;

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
};

// The edit box of each setting, in SettingsBox order.
constexpr std::array<SettingsControl, kSettingsBoxCount> kBoxControls = {
    SettingsControl::kEditBox1, SettingsControl::kEditBox2, SettingsControl::kEditBox3,
    SettingsControl::kEditBox4};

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
    case ControlKind::kEditBox:
      return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::kButton:
      break;
  }
  return {L"BUTTON", BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP, 0};
}

std::wstring Wide(std::string_view gbk) {
  const std::u16string units = json::platform::GbkToUtf16(gbk);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view text) {
  return json::platform::Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

int IdOf(SettingsControl control) { return static_cast<int>(control); }

HWND Control(HWND window, SettingsControl control) { return GetDlgItem(window, IdOf(control)); }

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

void Fill(HWND window, WindowState& state) {
  const SettingsShown shown = state.model.Open();
  state.filling = true;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    SetWindowTextW(Control(window, kBoxControls[i]), Wide(shown.texts[i]).c_str());
  }
  state.filling = false;
  SendMessageW(Control(window, SettingsControl::kEditBox4), EM_SETCUEBANNER, FALSE,
               reinterpret_cast<LPARAM>(Wide(shown.directoryCue).c_str()));
  ShowMarks(window, shown.marks);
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

void OnCommand(HWND window, WindowState& state, int id, int code) {
  const auto control = static_cast<SettingsControl>(id);
  if (code == EN_CHANGE && !state.filling) {
    for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
      if (control == kBoxControls[i]) {
        state.model.ChangeText(static_cast<SettingsBox>(i), ControlText(window, control));
      }
    }
  } else if (code == BN_CLICKED &&
             (control == SettingsControl::kCheckBox1 || control == SettingsControl::kCheckBox2)) {
    const LinkBox clicked = control == SettingsControl::kCheckBox1 ? LinkBox::kOn : LinkBox::kOff;
    const LinkMarks marks{IsChecked(window, SettingsControl::kCheckBox1),
                          IsChecked(window, SettingsControl::kCheckBox2)};
    ShowMarks(window, state.model.Click(clicked, marks));
  } else if (code == BN_CLICKED && control == SettingsControl::kButton1) {
    Save(window, state);
  }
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
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  cls.lpszClassName = kSettingsWindowClass;
  return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Waits for the first of `handles`, running the messages other threads send to this one
// meanwhile (the window's thread may send to windows of the caller's thread).
DWORD WaitRunningSentMessages(const HANDLE* handles, DWORD count) {
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + count) return r;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void BringToFront(HWND window) {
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
    const HMODULE library = launch.library;
    launch.owner->guard_([](void* p) { static_cast<WindowLaunch*>(p)->RunWindow(); }, &launch);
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
    if (IsWindow(window)) DestroyWindow(window);
    UnregisterClassW(kSettingsWindowClass, LibraryInstance());
  }
};

SettingsWindow::~SettingsWindow() {
  if (thread_) CloseHandle(thread_);
}

void SettingsWindow::Open(std::string settingsPath) {
  std::lock_guard lock(mutex_);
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
    const HANDLE handles[] = {ready, thread_};
    WaitRunningSentMessages(handles, 2);
  } else {
    FreeLibrary(library);
  }
  if (ready) CloseHandle(ready);
}

void SettingsWindow::Close() {
  std::lock_guard lock(mutex_);
  if (!thread_) return;
  if (HWND window = window_.load()) PostMessageW(window, kCloseRequest, 0, 0);
  EndThread();
}

// Waits for a thread whose window is closed or closing.
void SettingsWindow::EndThread() {
  if (!thread_) return;
  WaitRunningSentMessages(&thread_, 1);
  CloseHandle(thread_);
  thread_ = nullptr;
  window_ = nullptr;
}

std::string SettingsWindow::linkSettingShown() const {
  std::lock_guard lock(mutex_);
  return linkSettingShown_;
}

}  // namespace kestrave
