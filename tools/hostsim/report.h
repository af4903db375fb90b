// What a run prints: one record per event, host call, chat line, download and expectation.
// As text, one readable line each; with --json, one JSON object per line. Texts are GBK
// inside the program and UTF-8 on the way out. Safe for use from many threads; a record made
// on a delivering thread is marked with its number ("t3 " before the line, "thread": 3).
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave::hostsim {

// One member of a JSON record: a text, a number or a list of texts (GBK).
struct Field {
  enum Kind { kText, kNumber, kBool, kList };
  std::string name;
  Kind kind;
  std::string value;
  std::vector<std::string> list = {};
};
Field TextField(std::string name, std::string value);
Field NumberField(std::string name, long long value);
Field BoolField(std::string name, bool value);
Field ListField(std::string name, std::vector<std::string> values);

class Reporter {
 public:
  explicit Reporter(bool json);

  // In text mode prints `line`; in JSON mode {"type": type, fields...}, nothing when `type`
  // is empty.
  void Emit(std::string_view type, std::string_view line, std::initializer_list<Field> fields);
  void Emit(std::string_view type, std::string_view line, const std::vector<Field>& fields);
  bool json() const { return json_; }

 private:
  void Write(const std::string& utf8);

  bool json_;
  std::mutex mutex_;
};

}  // namespace kestrave::hostsim
