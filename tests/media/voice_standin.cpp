// A stand-in for the voice tools, copied into a test's "main\corn" as ffmpeg.exe,
// silk_v3_decoder.exe and silkencoder.exe. It accepts exactly the command lines the conversions
// use, runs only in the run directory (the command line names it relative to that), and writes
// its output as the output's extension, ':' and the input's bytes, so that the final output
// shows the whole chain. Every command line it gets is appended to "main\corn\calls.log" (GBK).
// A file "<name>.mode" beside it picks a fault: "silent" (writes nothing), "empty" (writes an
// empty output), "fail" (exit code 3), "hang" (never ends).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/platform.h"

namespace {

// Exit codes of a stand-in that refuses its call.
enum Refusal { kWrongDirectory = 70, kWrongCommandLine, kNoInput, kOutputExists };

// Command lines after the tool's name: '*' is a quoted path, the last one the output. The
// output's extension is checked too.
struct Form {
  const wchar_t* tool;
  const wchar_t* pattern;
  const wchar_t* outputExtension;
};
constexpr Form kForms[] = {
    {L"ffmpeg", L"-i * *", L".mp3"},
    {L"ffmpeg", L"-f s16le -ar 24000 -ac 1 -i * *", L".mp3"},
    {L"ffmpeg", L"-i * -f s16le -ar 24000 -ac 1 -acodec pcm_s16le *", L".pcm"},
    {L"ffmpeg", L"-i * -f wav *", L".wav"},
    {L"ffmpeg", L"-i * -ar 8000 -ab 12.2k -ac 1 *", L".amr"},
    {L"silk_v3_decoder", L"* *", L".pcm"},
    {L"silkencoder", L"pts -i * -o * -s 24000", L".silk"},
};

// Matches `text` against `pattern`; the quoted paths go to `paths`.
bool Match(std::wstring_view pattern, std::wstring_view text, std::vector<std::wstring>& paths) {
  paths.clear();
  std::size_t t = 0;
  for (wchar_t p : pattern) {
    if (p != L'*') {
      if (t >= text.size() || text[t++] != p) return false;
      continue;
    }
    if (t >= text.size() || text[t] != L'"') return false;
    const std::size_t close = text.find(L'"', t + 1);
    if (close == std::wstring_view::npos || close == t + 1) return false;
    paths.emplace_back(text.substr(t + 1, close - t - 1));
    t = close + 1;
  }
  return t == text.size();
}

bool EndsWith(std::wstring_view text, std::wstring_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string ReadAll(const std::wstring& path, bool& ok) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ok = file != INVALID_HANDLE_VALUE;
  std::string bytes;
  if (!ok) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void Write(const std::wstring& path, std::string_view bytes, DWORD disposition) {
  HANDLE file =
      CreateFileW(path.c_str(), disposition == OPEN_ALWAYS ? FILE_APPEND_DATA : GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Gbk(std::wstring_view text) {
  return kestrave::json::platform::Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

std::wstring Self() {
  wchar_t path[MAX_PATH];
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

}  // namespace

int main() {
  const std::wstring self = Self();
  const std::wstring corn = self.substr(0, self.find_last_of(L'\\'));
  std::wstring tool = self.substr(corn.size() + 1);
  tool.resize(tool.size() - 4);  // ".exe"
  const std::wstring_view line = GetCommandLineW();
  // Conversions run side by side: one line at a time.
  HANDLE logLock = CreateMutexW(nullptr, FALSE, L"kestrave-voice-standin-log");
  WaitForSingleObject(logLock, INFINITE);
  Write(corn + L"\\calls.log", Gbk(line) + "\n", OPEN_ALWAYS);
  ReleaseMutex(logLock);

  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  if (lstrcmpiW((std::wstring(current) + L"\\main\\corn").c_str(), corn.c_str()) != 0)
    return kWrongDirectory;
  const std::wstring prefix = L"main\\corn\\" + tool + L" ";
  if (line.substr(0, prefix.size()) != prefix) return kWrongCommandLine;
  std::vector<std::wstring> paths;
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (tool == f.tool && Match(f.pattern, line.substr(prefix.size()), paths) &&
        EndsWith(paths.back(), f.outputExtension)) {
      form = &f;
      break;
    }
  }
  if (!form) return kWrongCommandLine;

  bool ok = false;
  const std::string input = ReadAll(paths.front(), ok);
  if (!ok) return kNoInput;
  if (GetFileAttributesW(paths.back().c_str()) != INVALID_FILE_ATTRIBUTES) return kOutputExists;

  const std::string mode = ReadAll(corn + L"\\" + tool + L".mode", ok);
  if (mode == "hang") Sleep(INFINITE);
  if (mode == "fail") return 3;
  if (mode == "silent") return 0;
  const std::string tag = Gbk(std::wstring_view(form->outputExtension).substr(1)) + ":";
  Write(paths.back(), mode == "empty" ? std::string() : tag + input, CREATE_NEW);
  return 0;
}
