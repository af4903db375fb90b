#include "tools/hostsim/child_run.h"

#include <memory>

#include "json/json.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// One argument of a command line as the C runtime splits it again.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::string ReadAll(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

std::vector<std::string> List(const json::JsonObject& record, std::string_view member) {
  std::vector<json::JsonNode> items;
  record.GetChildrenA(member, items);
  std::vector<std::string> out;
  for (const json::JsonNode& item : items) out.push_back(item.GetTextA(""));
  return out;
}

void Read(const std::string& line, ChildRun& run) {
  json::JsonObject record;
  if (!record.ParseA(Utf8ToGbk(line), json::kDecodeUnicode)) return;
  const std::string type = record.GetTextA("type");
  if (type == "call") {
    run.operations.insert(record.GetTextA("op"));
  } else if (type == "registration") {
    run.unregistered = List(record, "unregistered");
  } else if (type == "fault") {
    Fault f;
    f.event = record.GetTextA("event");
    f.entry = record.GetTextA("entry");
    f.shown.title = record.GetTextA("title");
    f.shown.text = record.GetTextA("text");
    f.box = !f.shown.title.empty() || !f.shown.text.empty();
    f.what = record.GetTextA("end");
    run.fault = std::move(f);
  } else if (type == "error") {
    run.error = record.GetTextA("error");
  }
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

}  // namespace

ChildRun RunChild(const std::vector<std::wstring>& args, DWORD timeoutMs) {
  ChildRun run;
  std::wstring line = Quoted(OwnPath()) + L" --json";
  for (const std::wstring& arg : args) line += L" " + Quoted(arg);
  // The child's output goes to a temporary file that goes when it is closed.
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"hsc", 0, name);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const Handle output(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (output.get() == INVALID_HANDLE_VALUE) {
    run.error = "cannot make a file for the child's output";
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output.get();
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    run.error = Cat("cannot start hostsim again (error ", std::to_string(GetLastError()), ")");
    return run;
  }
  const Handle child(process.hProcess), thread(process.hThread);
  if (WaitForSingleObject(child.get(), timeoutMs) == WAIT_TIMEOUT) {
    TerminateProcess(child.get(), 1);
    WaitForSingleObject(child.get(), INFINITE);
    run.timedOut = true;
  }
  DWORD code = 0;
  GetExitCodeProcess(child.get(), &code);
  run.exitCode = static_cast<int>(code);
  const std::string text = ReadAll(output.get());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Read(text.substr(start, end - start), run);
    start = end + 1;
  }
  // A process that ended with no code of hostsim's (0 to 3) and before it could say why (a stack
  // too broken for the fault's report) is a fault all the same.
  if (!run.fault && !run.timedOut && (run.exitCode < 0 || run.exitCode > 3)) {
    Fault f;
    f.what =
        Cat("the run ended with exit code ", std::to_string(run.exitCode), " without a fault line");
    run.fault = std::move(f);
  }
  return run;
}

}  // namespace kestrave::hostsim
