// The events an exploration delivers: made at random from a seed, with the texts, numbers,
// file names and host answers that a plug-in's author rarely tries, and written as a
// scenario's "events".
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave::hostsim {

// The caption of a generated event begins so, its number behind: a fault names its event by it.
inline constexpr std::string_view kGeneratedCaption = "generated event ";

// What one operation answers from an event on: a text (GBK), or a null text.
struct ExploredAnswer {
  std::string op;
  std::optional<std::string> text;
};

// A key of a settings file (GBK) and the value an event writes there: a text, or none to
// remove the key.
struct ExploredSetting {
  std::string file, section, key;
  std::optional<std::string> value;
};

struct ExploredEvent {
  // "private", "group", "pluginMessage", "event", "guild" or "settings"
  std::string type;
  int number = 0;  // its place in the exploration, shown in its caption
  std::int64_t from = 0, robot = 0, group = 0;
  std::int32_t eventType = 0;
  std::optional<std::string> text;  // GBK bytes; a null text when missing
  bool file = false;                // a file message: `text` unused
  std::string fileId, fileName;
  std::int64_t fileSize = 0;
  std::vector<ExploredAnswer> answers;
  std::vector<ExploredSetting> settings;  // a "settings" event's

  // Every text of the event a reduction may shorten.
  std::vector<std::string*> Texts();
};

class EventMaker {
 public:
  // `types`: the event types the plug-in registers handlers for; `settings`: the keys of the
  // settings files the exploration starts from, with their values, which "settings" events
  // change now and then.
  EventMaker(std::uint64_t seed, std::vector<std::string> types,
             std::vector<ExploredSetting> settings);
  // The next event; its answers are for some of `operations` (those the plug-in called).
  ExploredEvent Next(const std::set<std::string>& operations);

 private:
  std::string Text(bool anyBytes);
  std::string Piece(bool anyBytes);
  std::int64_t Account();
  std::string FileName();
  std::optional<std::string> Answer();
  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::mt19937_64 random_;
  std::optional<std::string> SettingValue(const ExploredSetting& key);

  std::vector<std::string> types_;
  std::vector<ExploredSetting> settings_;
  int made_ = 0;
};

// The events as a JSON array (UTF-8): texts that are GBK as JSON texts, other bytes as arrays
// of byte values.
std::string EventsJson(const std::vector<ExploredEvent>& events);

}  // namespace kestrave::hostsim
