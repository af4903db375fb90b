#include "transfer/receive.h"

#include <memory>

#include "json/json.h"
#include "transfer/arrival_clock.h"
#include "transfer/download_check.h"
#include "transfer/download_watch.h"
#include "transfer/file_record.h"
#include "transfer/file_store.h"
#include "transfer/not_stored.h"
#include "transfer/save_name.h"
#include "transfer/start_checks.h"
#include "transfer/start_report.h"
#include "transfer/transfer_steps.h"

namespace kestrave {
namespace {

// Where the file went, or why not, as the record and the receipt tell it.
struct Outcome {
  std::string storedPath;  // the path handed to the host's download
  std::string recorded;    // empty while the download's end is awaited
  // Empty for a filtered file as well as a stored one, so filtering never leads to a receipt.
  std::optional<NotStoredReason> notStored;
};

// What a download's end is told to: the record (when its path is set) and the receipt.
struct Awaited {
  const HostApi* api;
  std::string recordPath;
  RecordEntry entry;
  bool receipt;
  ReceivedFile received;
};

std::optional<std::string> FilterReasonOf(const TransferOptions& options, const FileReference& f,
                                          const std::string& directory) {
  const std::optional<std::string> saveName = SaveName(f.name);
  if (!saveName) return std::nullopt;
  // The drive is asked only when a floor is set: a message costs no more without one.
  const std::optional<std::uint64_t> free =
      options.leastFreeBytes != 0 ? FreeBytesAt(directory) : std::nullopt;
  return FilterReason(options, *saveName, f.size, free);
}

Outcome Store(const HostApi& api, const std::string& directory, const TransferOptions& options,
              const ReceivedFile& r, const LocalTime& arrival) {
  if (const std::optional<std::string> filtered = FilterReasonOf(options, r.file, directory)) {
    api.Log("未下载文件“" + r.file.name + "”：" + *filtered);
    return {"", "已过滤：" + *filtered, std::nullopt};
  }
  const std::string folder = ChatFolder(options.folders, r.origin, arrival);
  const SavePathChoice choice =
      DownloadUnderSaveName(api, r.url, directory + folder, r.file.name, !folder.empty());
  if (const auto* reason = std::get_if<NotStoredReason>(&choice)) {
    return {"", "未保存：" + std::string(NotStoredText(*reason)), *reason};
  }
  return {std::get<std::string>(choice), "", std::nullopt};
}

RecordEntry EntryOf(const ReceivedFile& r, const LocalTime& arrival, const Outcome& outcome) {
  return {FormatLocalTime(arrival),
          r.origin.group,
          r.origin.group ? r.origin.number : 0,
          r.sender,
          r.file.name,
          outcome.storedPath,
          r.file.size,
          r.url,
          outcome.recorded};
}

void Record(const HostApi& api, const std::string& path, const RecordEntry& entry) {
  for (const std::string& line : AppendRecordLine(path, RecordLine(entry))) api.Log(line);
}

void SendReceipt(const HostApi& api, const ReceivedFile& r, const std::string& text) {
  if (r.origin.group) {
    api.SendGroupMessage(r.robot, r.origin.number, text);
  } else {
    api.SendFriendMessage(r.robot, r.sender, text);
  }
}

void Ended(const Awaited& a, DownloadEnd end, const FileSight& last) {
  if (end == DownloadEnd::kNotSeen) {
    a.api->Log(NotSeenLogLine(a.received.file.name, last));
    if (a.receipt) SendReceipt(*a.api, a.received, NotSeenReceipt(a.received.file.name, last));
  }
  if (a.recordPath.empty()) return;
  RecordEntry entry = a.entry;
  entry.outcome = DownloadOutcomeText(end, last);
  Record(*a.api, a.recordPath, entry);
}

// Has the watch tell the record and the receipt how the download ends; false when too many
// downloads are watched already.
bool Await(const HostApi& api, const std::string& recordPath, const TransferOptions& options,
           const ReceivedFile& r, RecordEntry entry) {
  auto awaited = std::make_shared<const Awaited>(
      Awaited{&api, options.record ? recordPath : "", std::move(entry), options.replyOnFailure, r});
  return Downloads().Watch(
      awaited->entry.storedPath, ReadBytes(r.file.size),
      [awaited](DownloadEnd end, const FileSight& last) { Ended(*awaited, end, last); });
}

}  // namespace

std::optional<std::string> ReceiveFile(const HostApi& api, const SettingsSection& settings,
                                       const ReceivedFile& received) {
  const std::string directory = ReadDirectorySetting(settings);
  const ParsedOptions parsed = ReadTransferOptions(settings);
  LogUnreadableOnce(api, parsed.unreadable);
  const TransferOptions& options = parsed.options;
  const LocalTime arrival = ArrivalTime();
  Outcome outcome = Store(api, directory, options, received, arrival);
  const std::string recordPath = directory + std::string(kRecordFileName);
  // Only the record and the receipt want to know how a download ends.
  if (outcome.recorded.empty()) {
    if (!options.record && !options.replyOnFailure) return std::nullopt;
    if (Await(api, recordPath, options, received, EntryOf(received, arrival, outcome))) {
      return std::nullopt;
    }
    outcome.recorded = "已交框架下载（等待确认的文件太多，没有查看）";
  }
  if (options.record) Record(api, recordPath, EntryOf(received, arrival, outcome));
  if (!outcome.notStored || !options.replyOnFailure) return std::nullopt;
  return "文件未保存：" + std::string(NotStoredText(*outcome.notStored));
}

void EndTransfers(const HostApi& api) {
  Downloads().Stop();
  for (const std::string& line : FinishRecords()) api.Log(line);
  // A disabled plug-in parses nothing until it is enabled again: the blocks the JSON library
  // keeps for the next parse go back to the system now instead of at unload.
  json::ReleaseKept();
}

}  // namespace kestrave
