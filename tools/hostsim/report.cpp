#include "tools/hostsim/report.h"

#include <windows.h>

#include "json/json.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {

Field TextField(std::string name, std::string value) {
  return {std::move(name), Field::kText, std::move(value)};
}
Field NumberField(std::string name, long long value) {
  return {std::move(name), Field::kNumber, std::to_string(value)};
}
Field BoolField(std::string name, bool value) {
  // Numbers and truth values travel as text in `value`; Emit converts them back, so this "1" must
  // match its comparison.
  return {std::move(name), Field::kBool, value ? "1" : "0"};
}
Field ListField(std::string name, std::vector<std::string> values) {
  return {std::move(name), Field::kList, {}, std::move(values)};
}

Reporter::Reporter(bool json) : json_(json) {
  // A console shows the bytes as UTF-8; a pipe or file takes them as they are.
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
}

void Reporter::Emit(std::string_view type, std::string_view line,
                    std::initializer_list<Field> fields) {
  // The explicit vector selects the other overload; passing `fields` on unchanged would call this
  // one again.
  Emit(type, line, std::vector<Field>(fields));
}

void Reporter::Emit(std::string_view type, std::string_view line,
                    const std::vector<Field>& fields) {
  const int thread = DeliveringThread();
  if (!json_) {
    Write(GbkToUtf8(thread ? Cat("t", std::to_string(thread), " ", line) : std::string(line)) +
          "\n");
    return;
  }
  if (type.empty()) return;  // a line that only completes the text form
  json::JsonObject record;
  record.ResetA();
  record.SetStringA("type", type);
  if (thread) record.SetInt32A("thread", thread);
  for (const Field& f : fields) {
    switch (f.kind) {
      case Field::kText:
        record.SetStringA(f.name, f.value);
        break;
      case Field::kNumber:
        record.SetInt64A(f.name, std::stoll(f.value));
        break;
      case Field::kBool:
        record.SetBoolA(f.name, f.value == "1");
        break;
      case Field::kList:
        record.MakeArrayA(f.name);
        for (const std::string& v : f.list)
          record.AppendElementA(f.name, json::kString).SetStringA("", v);
    }
  }
  Write(GbkToUtf8(record.ToJsonA()) + "\n");
}

void Reporter::Write(const std::string& utf8) {
  // Held for the whole line, so that lines from different threads do not mix.
  std::lock_guard lock(mutex_);
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written,
            nullptr);
}

}  // namespace kestrave::hostsim
