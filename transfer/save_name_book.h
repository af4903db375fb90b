// The save names handed out for downloads while the plug-in runs. The host downloads in the
// background, so a name given a moment ago may not be a file yet; the book keeps it taken.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kestrave {

class SaveNameBook {
 public:
  // Whether a file of this save name already exists in the directory.
  using Exists = std::function<bool(const std::string& saveName)>;

  // Forms of one name looked at per call at most, so that a file system that reports every
  // name as present cannot hold the caller forever; the next call goes on from there.
  static constexpr unsigned kMostLooks = 100000;

  // The first free form of `saveName` in `directory`: the name itself, then its numbered copies
  // (NumberedSaveName) in `room` characters, starting after the last number this book looked at
  // for the name there. Free means not handed out by this book and not `exists`; names are
  // compared as the file system compares them (FileNameKey). The form is taken before it is
  // returned. None when the numbered forms no longer fit or kMostLooks forms were taken. Not safe
  // for concurrent use: callers hold one lock around it.
  std::optional<std::string> Reserve(std::string_view directory, std::string_view saveName,
                                     std::size_t room, const Exists& exists);

  // Forms looked at by all calls so far: the work done, which stays one per copy of a name.
  std::size_t formsLookedAt() const { return formsLookedAt_; }

 private:
  // Keyed by the keys of the directory and the save name.
  std::unordered_map<std::u16string, unsigned> lastNumbers_;
  // Keys of the directory and the name of every form handed out.
  std::unordered_set<std::u16string> taken_;
  std::size_t formsLookedAt_ = 0;
};

}  // namespace kestrave
