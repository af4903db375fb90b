#include "transfer/receive.h"

#include "transfer/arrival_clock.h"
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
  std::string storedPath;
  std::string recorded;
  std::optional<NotStoredReason> notStored;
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
  return {std::get<std::string>(choice), "已交框架下载", std::nullopt};
}

void Record(const HostApi& api, const std::string& directory, const ReceivedFile& r,
            const LocalTime& arrival, const Outcome& outcome) {
  const RecordEntry entry{FormatLocalTime(arrival),
                          r.origin.group,
                          r.origin.group ? r.origin.number : 0,
                          r.sender,
                          r.file.name,
                          outcome.storedPath,
                          r.file.size,
                          r.url,
                          outcome.recorded};
  const std::string path = directory + std::string(kRecordFileName);
  const std::string line = RecordLine(entry);
  // The directory is made only when the first try finds it missing.
  if (AppendRecordLine(path, line) || (MakeFolders(directory) && AppendRecordLine(path, line)))
    return;
  api.Log("文件记录写入失败：" + path);
}

}  // namespace

std::optional<std::string> ReceiveFile(const HostApi& api, const SettingsSection& settings,
                                       const ReceivedFile& received) {
  const std::string directory = ReadDirectorySetting(settings);
  const ParsedOptions parsed = ReadTransferOptions(settings);
  LogUnreadableOnce(api, parsed.unreadable);
  const TransferOptions& options = parsed.options;
  const LocalTime arrival = ArrivalTime();
  const Outcome outcome = Store(api, directory, options, received, arrival);
  if (options.record) Record(api, directory, received, arrival, outcome);
  if (!outcome.notStored || !options.replyOnFailure) return std::nullopt;
  return "文件未保存：" + std::string(NotStoredText(*outcome.notStored));
}

}  // namespace kestrave
