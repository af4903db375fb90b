// The settings window opened through Kestrave.dll's _ControlPanel as the host opens it, found
// and driven from the test's thread by messages (typing, clicks, the message box closed) while
// it runs on its own thread, with the settings file checked after each step.
#include "settings/settings_window.h"

// After windows.h: the cue banner messages.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "json/platform.h"
#include "test_host.h"
#include "tests/host/desktop_folder.h"
#include "tests/host/temp_directory.h"

namespace kestrave {
namespace {

using testhost::TestHost;
using testing::ReadFileBytes;
using testing::WriteFileBytes;
using Control = SettingsControl;

// wchar_t is one UTF-16 unit on Windows, so the units can be copied across one by one before
// conversion.
std::string Gbk(std::wstring_view text) {
  return json::platform::Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

std::wstring Wide(std::string_view gbk) {
  const std::u16string units = json::platform::GbkToUtf16(gbk);
  return std::wstring(units.begin(), units.end());
}

// The extra character leaves room for the terminator. The length reported first may be larger than
// the text, so the string is cut to the count actually copied. For a window on another thread of
// this process, the call waits until that thread answers.
std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Gbk(text);
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Placement {
  LONG left, top, width, height;
  bool operator==(const Placement&) const = default;
};

void PrintTo(const Placement& p, std::ostream* out) {
  *out << "{" << p.left << ", " << p.top << ", " << p.width << " x " << p.height << "}";
}

// A window's place in the client coordinates of `parent` (on the screen for none).
Placement PlaceIn(HWND window, HWND parent) {
  RECT r;
  GetWindowRect(window, &r);
  // The rectangle is mapped as two points, its top left and bottom right corners. With a null
  // parent both sides are the screen and nothing changes.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Passed as the default of the profile read, so a missing key can be told from one stored empty.
constexpr char kMissing[] = "(missing)";
// What the directory box shows for a blank directory setting.
const std::string kDesktop = kestrave::testing::SystemDesktopFolder();

// The controls' marks and texts as the user sees them.
struct Shown {
  std::array<std::string, 4> boxes;
  bool linkOn, linkOff;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* out) {
  *out << "{" << s.boxes[0] << " | " << s.boxes[1] << " | " << s.boxes[2] << " | " << s.boxes[3]
       << " | on " << s.linkOn << " off " << s.linkOff << "}";
}

// A message box the window showed, read and closed by the test.
struct MessageSeen {
  std::string title, text;
  bool icon = false;
  bool ownedByWindow = false;
};

// A setting as stored in the host's settings file; kMissing for a missing key.
std::string SettingOf(const TestHost& host, const char* key) {
  char value[1024] = {};
  GetPrivateProfileStringA("系统配置", key, kMissing, value, sizeof(value),
                           host.SettingsFile().c_str());
  return value;
}

class SettingsWindowThroughDll : public ::testing::Test {
 protected:
  void SetUp() override { Reload(); }

  // A freshly loaded and registered library whose _AppStart has not run yet.
  void Reload(const wchar_t* library = L"Kestrave.dll") {
    if (host_.module()) {
      host_.AppUnload();
      host_.Unload();
    }
    ASSERT_TRUE(host_.Load(library));
    host_.Initialize();
  }
  void TearDown() override {
    if (host_.module()) host_.AppUnload();
  }

  // The settings must be in the file before _AppStart runs, as they would be for a user who saved
  // them earlier.
  void StartWith(std::initializer_list<std::pair<const char*, const char*>> settings) {
    for (const auto& [key, value] : settings) host_.WriteSetting(key, value);
    ASSERT_EQ(host_.AppStart(), 0);
  }

  // _ControlPanel returns with the window open.
  HWND Open() {
    // These checks do not stop the test, so a caller that goes on to use the window checks it for
    // null itself.
    EXPECT_EQ(host_.ControlPanel(), 0);
    HWND window = SettingsWindowOfThisProcess();
    EXPECT_NE(window, nullptr);
    return window;
  }

  // Other test programs under the same Wine server may show theirs.
  static HWND SettingsWindowOfThisProcess() {
    // Passing the last window found makes the search go on after it, so windows of the same class
    // in other processes are stepped over.
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, kSettingsWindowClass, nullptr));) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == GetCurrentProcessId()) return w;
    }
    return nullptr;
  }

  static HWND Item(HWND window, Control c) { return GetDlgItem(window, static_cast<int>(c)); }

  static bool Checked(HWND window, Control c) {
    return SendMessageW(Item(window, c), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  static Shown Showing(HWND window) {
    return {
        {WindowText(Item(window, Control::kEditBox1)), WindowText(Item(window, Control::kEditBox2)),
         WindowText(Item(window, Control::kEditBox3)),
         WindowText(Item(window, Control::kEditBox4))},
        Checked(window, Control::kCheckBox1),
        Checked(window, Control::kCheckBox2)};
  }

  // Typing as the keyboard does it: one WM_CHAR per character, at the end of the text.
  static void Type(HWND window, Control box, std::string_view gbk) {
    HWND edit = Item(window, box);
    const int end = GetWindowTextLengthW(edit);
    // An empty selection at the end moves the caret there; otherwise the characters could land
    // before the existing text.
    SendMessageW(edit, EM_SETSEL, end, end);
    // Each message is sent, not posted, so it and the change notice it causes are handled before
    // the next one. The settings file can be checked as soon as Type returns.
    for (const wchar_t c : Wide(gbk)) SendMessageW(edit, WM_CHAR, c, 0);
  }

  // Select all, then backspace.
  static void Clear(HWND window, Control box) {
    HWND edit = Item(window, box);
    // The range 0 to -1 selects the whole text, and the backspace then deletes it in one change.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
  }

  // BM_CLICK is sent, so the click's handler has finished on return. This suits the check boxes
  // but not Save, whose handler waits for its message box.
  static void Click(HWND window, Control c) { SendMessageW(Item(window, c), BM_CLICK, 0, 0); }

  // The drop-down's items and the one shown.
  static std::vector<std::string> Items(HWND window, Control c) {
    HWND box = Item(window, c);
    std::vector<std::string> items;
    const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring text(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)), L'\0');
      SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      items.push_back(Gbk(text));
    }
    return items;
  }

  // Picks another item of the drop-down as the keyboard does, one step down or up at a time.
  static void Pick(HWND window, Control c, int steps) {
    for (; steps != 0; steps += steps > 0 ? -1 : 1) {
      SendMessageW(Item(window, c), WM_KEYDOWN, steps > 0 ? VK_DOWN : VK_UP, 0);
    }
  }

  // Clicks Save, waits for the message box on the window's thread, reads it and presses OK.
  static MessageSeen Save(HWND window) { return Press(window, Control::kButton1); }

  // Clicks `button`, waits for the message box it shows, reads it and presses OK.
  static MessageSeen Press(HWND window, Control button) {
    PostMessageW(Item(window, button), BM_CLICK, 0, 0);
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i) {
      box = MessageBoxOf(window);
      if (!box) Sleep(10);
    }
    MessageSeen seen;
    if (!box) {
      ADD_FAILURE() << "no message box";
      return seen;
    }
    seen.title = WindowText(box);
    seen.ownedByWindow = GetWindow(box, GW_OWNER) == window;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassName(child) != L"Static" || !IsWindowVisible(child)) continue;
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        seen.icon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
      } else {
        seen.text += WindowText(child);
      }
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
    SendMessageW(window, WM_NULL, 0, 0);  // the click's handler has returned
    return seen;
  }

  // Message boxes have the system's dialog class #32770. Returning FALSE ends the search at the
  // first match, and the handle goes back through the pointer in the second argument.
  static BOOL CALLBACK TakeDialog(HWND w, LPARAM found) {
    if (ClassName(w) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }

  // The message box that runs on the window's thread, if any.
  static HWND MessageBoxOf(HWND window) {
    // Stays null if the thread has no dialog, which is how the waiting loops know to try again.
    HWND found = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), &TakeDialog,
                      reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::string Setting(const char* key) const { return SettingOf(host_, key); }

  // The grey text of the directory box, as the cue banner message gives it.
  static std::string Cue(HWND window) {
    wchar_t cue[MAX_PATH * 2] = {};
    SendMessageW(Item(window, Control::kEditBox4), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue),
                 std::size(cue));
    return Gbk(cue);
  }

  TestHost host_;
};

TEST_F(SettingsWindowThroughDll, LayoutKindsAndTexts) {
  StartWith({});
  HWND window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(PlaceIn(window, nullptr), (Placement{50, 50, 612, 720}));
  EXPECT_EQ(WindowText(window), "");
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(host_.module()));

  struct Expected {
    Control id;
    const wchar_t* cls;
    LONG buttonType;  // -1 for controls that are not buttons
    Placement place;
    std::string text;
  };
  const Expected controls[] = {
      {Control::kCheckBox1, L"Button", BS_AUTOCHECKBOX, {16, 24, 192, 48}, "开启文件链接"},
      {Control::kCheckBox2, L"Button", BS_AUTOCHECKBOX, {248, 24, 192, 48}, "关闭文件链接"},
      {Control::kLabel4, L"Static", -1, {40, 72, 80, 176}, "群聊转移"},
      {Control::kLabel1, L"Static", -1, {64, 104, 112, 56}, "机器人"},
      {Control::kEditBox1, L"Edit", -1, {176, 88, 256, 72}, ""},
      {Control::kLabel2, L"Static", -1, {64, 200, 112, 56}, "通知群"},
      {Control::kEditBox2, L"Edit", -1, {176, 192, 256, 72}, ""},
      {Control::kLabel3, L"Static", -1, {16, 280, 152, 56}, "私聊转移-机器人"},
      {Control::kEditBox3, L"Edit", -1, {176, 272, 256, 72}, ""},
      {Control::kLabel5, L"Static", -1, {16, 360, 152, 56}, "自定义目录（默认桌面）"},
      {Control::kEditBox4, L"Edit", -1, {176, 352, 256, 72}, ""},
      {Control::kButton1,
       L"Button",
       BS_PUSHBUTTON,
       {456, 16, 120, 392},
       "保存，群聊转移与私聊转移，只需要设置其中一个就可以"},
      // The options, below the five settings; a drop-down is as high as its font makes it.
      {Control::kLabel6, L"Static", -1, {16, 440, 152, 24}, "分目录方式"},
      {Control::kComboBox1, L"ComboBox", -1, {176, 436, 256, -1}, "无"},
      {Control::kMark1, L"Static", -1, {440, 440, 156, 24}, ""},
      {Control::kLabel7, L"Static", -1, {16, 476, 152, 24}, "最大文件大小MB"},
      {Control::kEditBox5, L"Edit", -1, {176, 472, 256, 28}, ""},
      {Control::kMark2, L"Static", -1, {440, 476, 156, 24}, ""},
      {Control::kLabel8, L"Static", -1, {16, 512, 152, 24}, "忽略扩展名"},
      {Control::kEditBox6, L"Edit", -1, {176, 508, 256, 28}, ""},
      {Control::kMark3, L"Static", -1, {440, 512, 156, 24}, ""},
      {Control::kLabel9, L"Static", -1, {16, 548, 152, 24}, "最少剩余空间MB"},
      {Control::kEditBox7, L"Edit", -1, {176, 544, 256, 28}, ""},
      {Control::kMark4, L"Static", -1, {440, 548, 156, 24}, ""},
      {Control::kCheckBox3,
       L"Button",
       BS_AUTOCHECKBOX,
       {16, 580, 416, 28},
       "记录文件（每个文件在 文件记录.csv 里记一行）"},
      {Control::kMark5, L"Static", -1, {440, 584, 156, 24}, ""},
      {Control::kCheckBox4,
       L"Button",
       BS_AUTOCHECKBOX,
       {16, 612, 416, 28},
       "失败时回复（没有保存时在会话里回复原因）"},
      {Control::kMark6, L"Static", -1, {440, 616, 156, 24}, ""},
      {Control::kButton2, L"Button", BS_PUSHBUTTON, {176, 648, 256, 30}, "打开保存文件夹"},
  };
  int children = 0;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, static_cast<int>(std::size(controls)));
  // Every control inside the window's client area.
  RECT client;
  GetClientRect(window, &client);
  for (const Expected& e : controls) {
    SCOPED_TRACE(static_cast<int>(e.id));
    HWND c = Item(window, e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ClassName(c), e.cls);
    if (e.buttonType >= 0) {
      EXPECT_EQ(GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK, e.buttonType);
    }
    Placement place = PlaceIn(c, window);
    if (e.place.height < 0) place.height = -1;
    EXPECT_EQ(place, e.place);
    EXPECT_LE(e.place.left + e.place.width, client.right);
    EXPECT_LE(e.place.top + std::max(e.place.height, 24L), client.bottom);
    EXPECT_EQ(WindowText(c), e.text);
    EXPECT_TRUE(IsWindowVisible(c));
  }
}

// Opening and closing the window leave the file as it was, byte for byte; a blank directory
// box shows the folder files go to as its cue, in grey, without it becoming a setting.
TEST_F(SettingsWindowThroughDll, OpeningShowsTheSettingsAndLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    bool appStarted;
    const char* file;  // nullptr: no settings file
    Shown shown;
  };
  const Case cases[] = {
      {"no settings file", true, nullptr, {{"", "", "", ""}, false, true}},
      {"before _AppStart",
       false,
       "[系统配置]\r\n私聊机器人=1\r\n是否开启返回文件链接=是\r\n",
       {{"", "", "", ""}, false, false}},
      {"every setting, the directory without backslash",
       true,
       "[系统配置]\r\n群聊机器人=10001\r\n通知群 = 30003\r\n私聊机器人=\"10002\"\r\n"
       "自定义目录=D:\\in\r\n是否开启返回文件链接=是\r\n",
       {{"10001", "30003", "10002", "D:\\in"}, true, false}},
      {"no directory key",
       true,
       "[系统配置]\n私聊机器人=10002",
       {{"", "", "10002", ""}, false, true}},
      {"an empty directory and another link value",
       true,
       "[系统配置]\r\n自定义目录=\r\n是否开启返回文件链接=开\r\n",
       {{"", "", "", ""}, false, false}},
      {"values the transfers cannot read",
       true,
       "[系统配置]\r\n分目录方式=随便\r\n最大文件大小MB=十\r\n群聊机器人=abc\r\n",
       {{"abc", "", "", ""}, false, true}},
      {"the drive's root",
       true,
       "[系统配置]\r\n自定义目录=\\\r\n",
       {{"", "", "", "\\"}, false, true}},
      // As Notepad saves it: UTF-8 without a byte-order mark.
      {"a file in UTF-8",
       true,
       reinterpret_cast<const char*>(
           u8"[系统配置]\r\n私聊机器人=10002\r\n自定义目录=D:\\收到的文件\r\n"),
       {{"", "", "10002", "D:\\收到的文件"}, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reload();
    DeleteFileA(host_.SettingsFile().c_str());
    if (c.file) WriteFileBytes(host_.SettingsFile(), c.file);
    if (c.appStarted) host_.AppStart();
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Showing(window), c.shown);
    EXPECT_EQ(Cue(window), kDesktop);
    SendMessageW(window, WM_CLOSE, 0, 0);
    if (c.file) {
      EXPECT_EQ(ReadFileBytes(host_.SettingsFile()), c.file);
    } else {
      EXPECT_EQ(GetFileAttributesA(host_.SettingsFile().c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

// The options below the five settings: each shown as the file has it, each edit written at
// once, Save writing the boxes.
TEST_F(SettingsWindowThroughDll, OptionsAreShownEditedAndSaved) {
  StartWith({{"分目录方式", "按月"},
             {"记录文件", "是"},
             {"最大文件大小MB", "100"},
             {"忽略扩展名", "exe,apk"},
             {"最少剩余空间MB", "2048"}});
  HWND window = Open();
  EXPECT_EQ(Items(window, Control::kComboBox1),
            (std::vector<std::string>{"无", "按会话", "按月", "按会话按月"}));
  EXPECT_EQ(WindowText(Item(window, Control::kComboBox1)), "按月");
  EXPECT_TRUE(Checked(window, Control::kCheckBox3));
  EXPECT_FALSE(Checked(window, Control::kCheckBox4));
  EXPECT_EQ(WindowText(Item(window, Control::kEditBox5)), "100");
  EXPECT_EQ(WindowText(Item(window, Control::kEditBox6)), "exe,apk");
  EXPECT_EQ(WindowText(Item(window, Control::kEditBox7)), "2048");
  for (const Control mark : {Control::kMark1, Control::kMark2, Control::kMark3, Control::kMark4,
                             Control::kMark5, Control::kMark6}) {
    EXPECT_EQ(WindowText(Item(window, mark)), "") << static_cast<int>(mark);
  }

  Pick(window, Control::kComboBox1, 1);
  EXPECT_EQ(Setting("分目录方式"), "按会话按月");
  Pick(window, Control::kComboBox1, -3);
  EXPECT_EQ(Setting("分目录方式"), "无");
  Click(window, Control::kCheckBox3);
  EXPECT_EQ(Setting("记录文件"), "否");
  Click(window, Control::kCheckBox4);
  EXPECT_EQ(Setting("失败时回复"), "是");
  Type(window, Control::kEditBox5, ".5");
  EXPECT_EQ(Setting("最大文件大小MB"), "100.5");
  Type(window, Control::kEditBox6, "、mp4");
  EXPECT_EQ(Setting("忽略扩展名"), "exe,apk、mp4");
  Clear(window, Control::kEditBox7);
  EXPECT_EQ(Setting("最少剩余空间MB"), "");
  // A text the transfers cannot read is written as typed and marked.
  Type(window, Control::kEditBox7, "很多");
  EXPECT_EQ(Setting("最少剩余空间MB"), "很多");
  EXPECT_EQ(WindowText(Item(window, Control::kMark4)), "无法识别，将被忽略");

  DeleteFileA(host_.SettingsFile().c_str());
  EXPECT_EQ(Save(window).text, "保存成功");
  EXPECT_EQ(Setting("最大文件大小MB"), "100.5");
  EXPECT_EQ(Setting("忽略扩展名"), "exe,apk、mp4");
  EXPECT_EQ(Setting("最少剩余空间MB"), "很多");
}

// A value the transfers cannot read is shown as it stands and marked, and stays in the file
// through opening, Save and closing until the operator edits its control.
TEST_F(SettingsWindowThroughDll, UnreadableValuesAreShownMarkedAndKept) {
  const std::string file =
      "[系统配置]\r\n分目录方式=随便\r\n记录文件=开\r\n失败时回复=1\r\n最大文件大小MB=十\r\n"
      "忽略扩展名=a/b\r\n最少剩余空间MB=很多\r\n通知群=12\x81\r\n";
  WriteFileBytes(host_.SettingsFile(), file);
  host_.AppStart();
  HWND window = Open();
  EXPECT_EQ(Items(window, Control::kComboBox1),
            (std::vector<std::string>{"无", "按会话", "按月", "按会话按月", "随便"}));
  EXPECT_EQ(WindowText(Item(window, Control::kComboBox1)), "随便");
  EXPECT_FALSE(Checked(window, Control::kCheckBox3));
  EXPECT_FALSE(Checked(window, Control::kCheckBox4));
  const std::pair<Control, std::string> shown[] = {
      {Control::kMark1, "无法识别，未改动"},    {Control::kEditBox5, "十"},
      {Control::kMark2, "无法识别，未改动"},    {Control::kEditBox6, "a/b"},
      {Control::kMark3, "无法识别，未改动"},    {Control::kEditBox7, "很多"},
      {Control::kMark4, "无法识别，未改动"},    {Control::kMark5, "“开”无法识别，未改动"},
      {Control::kMark6, "“1”无法识别，未改动"},
  };
  for (const auto& [control, text] : shown) {
    EXPECT_EQ(WindowText(Item(window, control)), text) << static_cast<int>(control);
  }
  EXPECT_EQ(ReadFileBytes(host_.SettingsFile()), file);

  // Save writes the boxes of keys that lack their text and leaves the others' lines as they are,
  // the marked values and a byte that is no character, shown as "?", among them.
  EXPECT_EQ(Save(window).text, "保存成功");
  const std::string saved = ReadFileBytes(host_.SettingsFile());
  for (const char* line : {"分目录方式=随便", "记录文件=开", "失败时回复=1", "最大文件大小MB=十",
                           "忽略扩展名=a/b", "最少剩余空间MB=很多", "通知群=12\x81"}) {
    EXPECT_NE(saved.find(std::string("\r\n") + line + "\r\n"), saved.npos) << line;
  }

  // Picking the value found puts it back as it was; an edit replaces the value and its mark.
  Pick(window, Control::kComboBox1, -1);
  EXPECT_EQ(Setting("分目录方式"), "按会话按月");
  Pick(window, Control::kComboBox1, 1);
  EXPECT_EQ(Setting("分目录方式"), "随便");
  EXPECT_EQ(WindowText(Item(window, Control::kMark1)), "无法识别，未改动");
  Pick(window, Control::kComboBox1, -2);
  EXPECT_EQ(Setting("分目录方式"), "按月");
  EXPECT_EQ(WindowText(Item(window, Control::kMark1)), "");
  Clear(window, Control::kEditBox5);
  Type(window, Control::kEditBox5, "5");
  EXPECT_EQ(Setting("最大文件大小MB"), "5");
  EXPECT_EQ(WindowText(Item(window, Control::kMark2)), "");
  Click(window, Control::kCheckBox3);
  EXPECT_EQ(Setting("记录文件"), "是");
  EXPECT_EQ(WindowText(Item(window, Control::kMark5)), "");
}

std::vector<std::string> foldersOpened;

int __stdcall RecordFolder(const char* folder) {
  foldersOpened.push_back(folder);
  return 1;
}

// The folder files go to, made when missing, is handed to the file manager (here the test);
// one that cannot be made is named in an error box.
TEST_F(SettingsWindowThroughDll, OpenFolderButtonOpensTheFolderFilesGoTo) {
  Reload(L"KestraveTest.dll");
  using OpenFoldersWith = void(__stdcall*)(int(__stdcall*)(const char*));
  host_.ExportAs<OpenFoldersWith>("KestraveTestOpenFoldersWith")(&RecordFolder);
  const testing::TempDirectory temp;
  const std::string missing = temp.path() + "收到\\新的";
  const std::string file = temp.path() + "文件.txt";
  WriteFileBytes(file, "x");
  struct Case {
    const char* what;
    std::string directory;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"the empty box: the folder of its cue", "", {kDesktop}},
      {"a missing folder, made first", missing, {missing + "\\"}},
      {"a folder that cannot be made", file + "\\子", {}},
  };
  StartWith({});
  HWND window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    foldersOpened.clear();
    Clear(window, Control::kEditBox4);
    Type(window, Control::kEditBox4, c.directory);
    if (c.opened.empty()) {
      const MessageSeen seen = Press(window, Control::kButton2);
      EXPECT_EQ(seen.title, "打开失败");
      EXPECT_EQ(seen.text,
                "无法打开保存文件夹：\r\n" + c.directory + "\r\n（文件夹不存在，也无法新建）");
    } else {
      Click(window, Control::kButton2);
    }
    EXPECT_EQ(foldersOpened, c.opened);
  }
  EXPECT_NE(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  host_.ExportAs<OpenFoldersWith>("KestraveTestOpenFoldersWith")(nullptr);
}

TEST_F(SettingsWindowThroughDll, TypingWritesAtOnce) {
  StartWith({{"私聊机器人", "1000"}});
  HWND window = Open();
  Type(window, Control::kEditBox3, "1");
  EXPECT_EQ(Setting("私聊机器人"), "10001");
  Type(window, Control::kEditBox4, "文件");
  EXPECT_EQ(Setting("自定义目录"), "文件");  // the cue is no text
  Clear(window, Control::kEditBox1);
  Type(window, Control::kEditBox1, " 12 ");
  EXPECT_EQ(Setting("群聊机器人"), "12");  // as stored; the profile read trims it
  Clear(window, Control::kEditBox1);
  EXPECT_EQ(Setting("群聊机器人"), "");
  EXPECT_EQ(Setting("是否开启返回文件链接"), kMissing);
}

TEST_F(SettingsWindowThroughDll, LinkBoxesBehaveAsAPair) {
  StartWith({});
  HWND window = Open();
  struct Step {
    Control click;
    bool on, off;
    const char* stored;
  };
  // Each step starts from the marks and the file left by the one before, so the order matters. The
  // window opens with the off box checked because the key is missing, and clicking that box writes
  // nothing.
  const Step steps[] = {
      {Control::kCheckBox2, false, true, kMissing},  // the checked box stays checked
      {Control::kCheckBox1, true, false, "是"},
      {Control::kCheckBox1, true, false, "是"},
      {Control::kCheckBox2, false, true, "否"},
  };
  for (const Step& s : steps) {
    Click(window, s.click);
    EXPECT_EQ(Checked(window, Control::kCheckBox1), s.on);
    EXPECT_EQ(Checked(window, Control::kCheckBox2), s.off);
    EXPECT_EQ(Setting("是否开启返回文件链接"), s.stored);
  }
}

TEST_F(SettingsWindowThroughDll, SaveWritesTheFourTextsAndConfirms) {
  StartWith({{"群聊机器人", "10001"}, {"通知群", "30003"}, {"是否开启返回文件链接", "是"}});
  HWND window = Open();
  const MessageSeen unchanged = Save(window);
  EXPECT_EQ(unchanged.title, "信息");
  EXPECT_EQ(unchanged.text, "保存成功");
  EXPECT_FALSE(unchanged.icon);
  EXPECT_TRUE(unchanged.ownedByWindow);

  Clear(window, Control::kEditBox1);
  DeleteFileA(host_.SettingsFile().c_str());  // Save writes every text again
  EXPECT_EQ(Save(window).text, "保存成功");
  EXPECT_EQ(Setting("群聊机器人"), "");
  EXPECT_EQ(Setting("通知群"), "30003");
  EXPECT_EQ(Setting("私聊机器人"), "");
  EXPECT_EQ(Setting("自定义目录"), "");  // the cue is no text
  EXPECT_EQ(Setting("是否开启返回文件链接"), kMissing);
}

TEST_F(SettingsWindowThroughDll, RefusedSaveSaysSoAndNamesTheFile) {
  struct Case {
    const char* what;
    std::string dataDirectory;  // as the host names it; unset: before _AppStart
    bool appStarted;
    std::string fileNamed;
  };
  const std::string missing = host_.DataDirectory() + "missing\\";
  const Case cases[] = {
      {"data directory does not exist", missing, true, missing + "系统配置.ini"},
      {"before _AppStart", "", false, "系统配置.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reload();
    // Set after Reload and before _AppStart, so the answer is in place when the library starts.
    host_.Answer("取插件数据目录", c.dataDirectory);
    if (c.appStarted) host_.AppStart();
    HWND window = Open();
    const MessageSeen seen = Save(window);
    EXPECT_EQ(seen.title, "保存失败");
    // With no data directory known, the message gives the bare file name; otherwise it gives the
    // full path.
    EXPECT_EQ(seen.text, "设置未能保存，无法写入文件：\r\n" + c.fileNamed);
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(seen.ownedByWindow);
  }
}

TEST_F(SettingsWindowThroughDll, ClosingWritesNothingAndReopeningReadsAgain) {
  StartWith({{"通知群", "30003"}});
  HWND window = Open();
  // Changes the file behind the open window, which still shows 30003. If closing saved the boxes,
  // the new value would be lost.
  host_.WriteSetting("通知群", "40004");
  // The message is sent, so the window is already destroyed when the next line checks it.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Setting("通知群"), "40004");
  HWND again = Open();
  EXPECT_EQ(WindowText(Item(again, Control::kEditBox2)), "40004");
}

TEST_F(SettingsWindowThroughDll, SecondControlPanelBringsTheOpenWindowForward) {
  StartWith({});
  HWND window = Open();
  Type(window, Control::kEditBox1, "7");
  // Another visible window takes the foreground first; otherwise the settings window might be in
  // front already and the test would prove nothing.
  HWND other = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                               100, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(WindowText(Item(window, Control::kEditBox1)), "7");  // the same window, not reopened
  // The window belongs to another thread, so coming to the front may take a moment; this waits
  // about a second at most.
  for (int i = 0; i < 100 && GetForegroundWindow() != window; ++i) Sleep(10);
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(other);
}

TEST_F(SettingsWindowThroughDll, AppUnloadClosesTheWindowAndEndsItsThread) {
  StartWith({});
  struct Case {
    const char* what;
    bool saveBoxOpen;
  };
  // The second round also shows that the window can be opened again after _AppUnload without
  // loading the library anew.
  for (const Case c : {Case{"window", false}, Case{"message box of Save", true}}) {
    SCOPED_TRACE(c.what);
    HWND window = Open();
    if (c.saveBoxOpen) {
      // Posted so that this thread stays free to call _AppUnload while the handler waits in its
      // message box.
      PostMessageW(Item(window, Control::kButton1), BM_CLICK, 0, 0);
      for (int i = 0; i < 500 && !MessageBoxOf(window); ++i) Sleep(10);
      ASSERT_NE(MessageBoxOf(window), nullptr);
    }
    EXPECT_EQ(host_.AppUnload(), 0);
    // There is no waiting here: the window must be gone by the time _AppUnload returns, even with
    // the message box open.
    EXPECT_FALSE(IsWindow(window));
  }
  // No thread of the window holds the library: unloading unloads it.
  host_.Unload();
  EXPECT_EQ(GetModuleHandleW(L"Kestrave.dll"), nullptr);
}

TEST_F(SettingsWindowThroughDll, LibraryStaysLoadedWhileTheWindowIsOpen) {
  StartWith({});
  HWND window = Open();
  // The host's release must not take the code away from under the window's thread, so the typing
  // below still has to work and be stored.
  host_.Unload();  // without _AppUnload
  EXPECT_NE(GetModuleHandleW(L"Kestrave.dll"), nullptr);
  Type(window, Control::kEditBox3, "5");
  EXPECT_EQ(Setting("私聊机器人"), "5");
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // The handle is taken before the window closes. A thread id may stop being valid once the thread
  // ends, while an open handle can still be waited on.
  HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, thread);
  PostMessageW(window, WM_CLOSE, 0, 0);
  // Waiting for the thread and not just the window matters, because the library is let go only
  // when the thread ends.
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  CloseHandle(handle);
  EXPECT_EQ(GetModuleHandleW(L"Kestrave.dll"), nullptr);
}

}  // namespace
}  // namespace kestrave
