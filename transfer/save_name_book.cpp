/*
 * Hands out the next free numbered form of a save name, remembering for each directory and name
 * how far the counting has got.
 */
#include "transfer/save_name_book.h"

#include "transfer/file_name_key.h"
#include "transfer/save_name.h"

namespace kestrave {

std::optional<std::string> SaveNameBook::Reserve(std::string_view directory,
                                                 std::string_view saveName, std::size_t room,
                                                 const Exists& exists) {
  const std::u16string folderKey = FileNameKey(directory);
  // A new entry starts at 0, so the first form asked for is number 1; once 1 and 2 were looked at,
  // the next call begins at 3.
  unsigned& lastNumber = lastNumbers_[folderKey + FileNameKey(saveName)];
  for (unsigned looks = 0; looks < kMostLooks; ++looks) {
    const unsigned number = ++lastNumber;
    ++formsLookedAt_;
    std::optional<std::string> candidate = NumberedSaveName(saveName, number, room);
    if (!candidate) return std::nullopt;
    std::u16string key = folderKey + FileNameKey(*candidate);
    // The counter alone is not enough, since forms of different names can coincide.
    if (taken_.contains(key) || exists(*candidate)) continue;
    taken_.insert(std::move(key));
    return candidate;
  }
  return std::nullopt;
}

}  // namespace kestrave
