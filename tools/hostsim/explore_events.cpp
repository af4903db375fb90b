#include "tools/hostsim/explore_events.h"

#include <algorithm>
#include <climits>
#include <map>

#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// Pieces of the host's text codes and of texts a parser of them may trip over.
constexpr const char* kCodePieces[] = {"[file",
                                       "[file,",
                                       "[file,fileId=",
                                       ",fileId=",
                                       ",fileName=",
                                       ",fileSize=",
                                       "]",
                                       ",",
                                       "=",
                                       "[pic=",
                                       "[pic,hash=",
                                       "[Face,Id=",
                                       "[@10001]",
                                       "[Voice,",
                                       "[pic=C:\\a.png]",
                                       "[file,fileId=/a,fileName=a.txt,fileSize=1]",
                                       "[file,g1,fileName=b.txt,fileSize=2]",
                                       "\r\n",
                                       "\t",
                                       "\\",
                                       "\"",
                                       "%s%n%d",
                                       "文件",
                                       "下载地址",
                                       "系统配置",
                                       "私聊机器人"};

// File names a host may pass on from a sender: folders, devices, reserved characters, dots,
// very long names, names that look like the file code's own markers.
const std::string kHostileNames[] = {"",
                                     ".",
                                     "..",
                                     "..\\..\\evil.txt",
                                     "../../evil.txt",
                                     "C:\\Windows\\win.ini",
                                     "\\\\server\\share\\x.txt",
                                     "CON",
                                     "nul.txt",
                                     "COM1.log",
                                     "a:b.txt",
                                     "a*?<>|\".txt",
                                     "name.",
                                     "name ",
                                     " ",
                                     std::string(300, 'a') + ".txt",
                                     "报告\\2024\\plan.txt",
                                     "x,fileName=y.txt",
                                     "x].txt",
                                     "合影.png",
                                     "a/b/c.txt",
                                     "\t.txt"};

constexpr std::int64_t kAccounts[] = {0,
                                      -1,
                                      1,
                                      10001,
                                      20002,
                                      30003,
                                      123456,
                                      INT64_MAX,
                                      INT64_MIN,
                                      INT32_MAX,
                                      INT64_C(2147483648),
                                      INT64_C(9007199254740993)};

constexpr std::int32_t kEventTypes[] = {INT32_MIN, INT32_MAX, 0, -1, 1, 2, 3, 12, 100};

// Answers of the wrong kind or shape, numbers at their limits, and the documented form of a
// download address.
constexpr const char* kAnswers[] = {"",
                                    "not json {",
                                    "[]",
                                    "{}",
                                    "[1,2,3]",
                                    "{\"downloadurl\":123}",
                                    "{\"downloadurl\":null}",
                                    "{\"downloadurl\":\"\"}",
                                    "{\"downloadurl\":\"http://127.0.0.1:9/f.txt\"}",
                                    "\"text\"",
                                    "0",
                                    "1",
                                    "-1",
                                    "2147483648",
                                    "-2147483649",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "18446744073709551616",
                                    "1.5e308",
                                    "true",
                                    "null",
                                    "{\"a\":{\"b\":[{\"c\":null}]}}"};

// A text must not name a placeholder: "${" becomes "$(".
void Defuse(std::string& text) {
  for (std::size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at))
    text[at + 1] = '(';
}

bool IsGbkText(const std::string& bytes) { return Utf8ToGbk(GbkToUtf8(bytes)) == bytes; }

// Drops the half character a cut may leave at the end.
void DropTornTail(std::string& text) {
  while (!text.empty() && !IsGbkText(text)) text.pop_back();
}

std::string Quote(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + '"';
}

// A GBK text as a JSON text, other bytes as an array of their values.
std::string TextJson(const std::string& bytes) {
  if (IsGbkText(bytes)) return Quote(GbkToUtf8(bytes));
  std::string out = "[";
  for (const char c : bytes)
    out += Cat(out.size() > 1 ? "," : "", std::to_string(static_cast<unsigned char>(c)));
  return out + "]";
}

// Answers are JSON texts: a cut that leaves half a character drops it.
std::string AnswerJson(std::string text) {
  DropTornTail(text);
  return Quote(GbkToUtf8(text));
}

std::string Member(std::string_view name, const std::string& json) {
  return Cat(",\"", name, "\":", json);
}

// {"file": {"section": {"key": value}}}, each file and section once.
std::string SettingsJson(const std::vector<ExploredSetting>& settings) {
  std::map<std::string, std::map<std::string, std::string>> files;
  for (const ExploredSetting& s : settings) {
    std::string& keys = files[s.file][s.section];
    keys += Cat(keys.empty() ? "" : ",", Quote(GbkToUtf8(s.key)), ":",
                s.value ? AnswerJson(*s.value) : "null");
  }
  std::string out;
  for (const auto& [file, sections] : files) {
    std::string inner;
    for (const auto& [section, keys] : sections)
      inner += Cat(inner.empty() ? "" : ",", Quote(GbkToUtf8(section)), ":{", keys, "}");
    out += Cat(out.empty() ? "" : ",", Quote(GbkToUtf8(file)), ":{", inner, "}");
  }
  return Cat("{", out, "}");
}

std::string EventJson(const ExploredEvent& e) {
  std::string out = Cat("{\"type\":\"", e.type, "\",\"caption\":\"", kGeneratedCaption,
                        std::to_string(e.number), "\"");
  if (e.type == "settings") return Cat(out, Member("settings", SettingsJson(e.settings)), "}");
  const bool message = e.type == "private" || e.type == "group";
  if (message) {
    out += Member("from", std::to_string(e.from)) + Member("robot", std::to_string(e.robot));
    if (e.type == "group") out += Member("group", std::to_string(e.group));
  }
  if (e.type == "event") out += Member("eventType", std::to_string(e.eventType));
  if (message && e.file) {
    out += Member("file", Cat("{\"id\":", TextJson(e.fileId), ",\"name\":", TextJson(e.fileName),
                              ",\"size\":", std::to_string(e.fileSize),
                              ",\"url\":\"http://127.0.0.1:9/file\"}"));
  } else if (message || e.type == "pluginMessage") {
    out += Member("text", e.text ? TextJson(*e.text) : "null");
  }
  if (!e.answers.empty()) {
    std::string answers;
    for (const ExploredAnswer& a : e.answers)
      answers += Cat(answers.empty() ? "" : ",", Quote(GbkToUtf8(a.op)), ":",
                     a.text ? AnswerJson(*a.text) : "null");
    out += Member("answers", Cat("{", answers, "}"));
  }
  return out + "}";
}

}  // namespace

std::vector<std::string*> ExploredEvent::Texts() {
  std::vector<std::string*> out;
  if (file) {
    out.push_back(&fileName);
    out.push_back(&fileId);
  } else if (text) {
    out.push_back(&*text);
  }
  for (ExploredAnswer& a : answers)
    if (a.text) out.push_back(&*a.text);
  for (ExploredSetting& s : settings)
    if (s.value) out.push_back(&*s.value);
  return out;
}

EventMaker::EventMaker(std::uint64_t seed, std::vector<std::string> types,
                       std::vector<ExploredSetting> settings)
    : random_(seed), types_(std::move(types)), settings_(std::move(settings)) {}

// A piece of a text: ASCII, GBK characters, a text code, a lead byte without its trail byte,
// or bytes that are no character at all.
std::string EventMaker::Piece(bool anyBytes) {
  const std::size_t kind = Below(10);
  std::string out;
  if (kind < 4) {
    for (std::size_t n = 1 + Below(16); n > 0; --n) out += static_cast<char>(0x20 + Below(95));
  } else if (kind < 7) {
    for (std::size_t n = 1 + Below(8); n > 0; --n) {
      out += static_cast<char>(0x81 + Below(0x7E));
      std::size_t trail = 0x40 + Below(0xBE);
      if (trail == 0x7F) trail = 0x80;
      out += static_cast<char>(trail);
    }
  } else if (kind < 9) {
    out = kCodePieces[Below(std::size(kCodePieces))];
  } else if (anyBytes) {
    constexpr char kOdd[] = {'\x81', '\xFE', '\x80', '\xFF', '\x7F', '\x01', '\x1B'};
    out += kOdd[Below(std::size(kOdd))];
    if (Chance(0.5)) out += " 0[,";
  } else {
    out = "的";
  }
  return out;
}

// From empty to 64 KB, in lengths of every order.
std::string EventMaker::Text(bool anyBytes) {
  constexpr std::size_t kMost[] = {0, 16, 256, 4096, 65536};
  constexpr double kShare[] = {0.08, 0.30, 0.27, 0.18, 0.17};
  std::size_t size = 0;
  double roll = std::uniform_real_distribution<double>(0, 1)(random_);
  for (std::size_t i = 0; i < std::size(kMost); ++i) {
    if (roll < kShare[i] || i + 1 == std::size(kMost)) {
      const std::size_t least = i == 0 ? 0 : kMost[i - 1] + 1;
      size = least + Below(kMost[i] - least + 1);
      break;
    }
    roll -= kShare[i];
  }
  std::string out;
  while (out.size() < size) out += Piece(anyBytes);
  out.resize(size);
  if (!anyBytes) DropTornTail(out);
  Defuse(out);
  return out;
}

std::int64_t EventMaker::Account() {
  if (Chance(0.2)) return std::uniform_int_distribution<std::int64_t>(1, 99999999999)(random_);
  return kAccounts[Below(std::size(kAccounts))];
}

std::string EventMaker::FileName() {
  if (Chance(0.6)) return kHostileNames[Below(std::size(kHostileNames))];
  std::string name = Text(true);
  name.resize(std::min<std::size_t>(name.size(), 1 + Below(300)));
  return name;
}

std::optional<std::string> EventMaker::Answer() {
  const std::size_t kind = Below(10);
  if (kind < 3) return std::nullopt;
  if (kind < 7) return std::string(kAnswers[Below(std::size(kAnswers))]);
  if (kind < 8) {
    return Cat("{\"downloadurl\":\"http://127.0.0.1:9/", std::string(60000 + Below(40000), 'a'),
               "\"}");
  }
  if (kind < 9) return std::string(100000 + Below(100000), 'x');
  return Text(false);
}

// The value as the exploration began, none, or values a user might type: empty, blanks,
// numbers at their limits, folders that are devices, end in a blank or are deep. A value that
// may name a folder stays inside the data directory, so that a plug-in making the folder
// makes it there and not in the current one.
std::optional<std::string> EventMaker::SettingValue(const ExploredSetting& key) {
  static const std::string kValues[] = {"",
                                        " ",
                                        "0",
                                        "-1",
                                        "10001",
                                        "123456",
                                        "9223372036854775807",
                                        "99999999999999999999",
                                        "是",
                                        "否",
                                        "1",
                                        "${DATA_DIR}",
                                        "${DATA_DIR}files\\深\\层",
                                        "${DATA_DIR}CON",
                                        "${DATA_DIR}nul\\",
                                        "${DATA_DIR}files\\ ",
                                        "${DATA_DIR}files.",
                                        "${DATA_DIR}a?b",
                                        "${DATA_DIR}" + std::string(240, 'd')};
  const std::size_t kind = Below(10);
  if (kind < 3) return key.value;
  if (kind < 4) return std::nullopt;
  if (kind < 8) return kValues[Below(std::size(kValues))];
  std::string text = Text(false);
  text.resize(std::min<std::size_t>(text.size(), Below(2) ? 300 : 70000));
  DropTornTail(text);
  return "${DATA_DIR}" + text;
}

ExploredEvent EventMaker::Next(const std::set<std::string>& operations) {
  ExploredEvent e;
  e.number = ++made_;
  if (!settings_.empty() && Chance(0.04)) {
    e.type = "settings";
    std::vector<ExploredSetting> keys = settings_;
    std::shuffle(keys.begin(), keys.end(), random_);
    keys.resize(1 + Below(keys.size()));
    for (ExploredSetting& k : keys) k.value = SettingValue(k);
    e.settings = std::move(keys);
    return e;
  }
  e.type = types_[Below(types_.size())];
  const bool message = e.type == "private" || e.type == "group";
  if (message) {
    e.from = Account();
    e.robot = Chance(0.5) ? 10001 : Account();
    e.group = Chance(0.5) ? 123456 : Account();
    e.file = Chance(0.35);
  }
  if (e.file) {
    constexpr std::int64_t kSizes[] = {0, 1, INT64_MAX, 4096};
    e.fileId = Chance(0.7) ? Cat("/", std::to_string(Below(1000))) : Text(false);
    e.fileName = FileName();
    Defuse(e.fileName);
    e.fileSize = kSizes[Below(std::size(kSizes))];
  } else if ((message || e.type == "pluginMessage") && !Chance(0.06)) {
    e.text = Text(true);
  }
  if (e.type == "event") e.eventType = kEventTypes[Below(std::size(kEventTypes))];
  if (!operations.empty() && Chance(0.35)) {
    std::vector<std::string> ops(operations.begin(), operations.end());
    std::shuffle(ops.begin(), ops.end(), random_);
    ops.resize(std::min<std::size_t>(ops.size(), 1 + Below(3)));
    for (const std::string& op : ops) e.answers.push_back({op, Answer()});
  }
  return e;
}

std::string EventsJson(const std::vector<ExploredEvent>& events) {
  std::string out = "[";
  for (const ExploredEvent& e : events) out += Cat(out.size() > 1 ? ",\n" : "\n", EventJson(e));
  return out + "\n]";
}

}  // namespace kestrave::hostsim
