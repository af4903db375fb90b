// The host's behaviour beyond recording: the operations a file transfer needs are carried out
// for real (download addresses of known files, downloads over HTTP, chat messages and log
// lines shown), and every call is reported as it happens.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/hostsim/download.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/per_thread.h"
#include "tools/hostsim/report.h"
#include "tools/hostsim/stores.h"

namespace kestrave::hostsim {

// A message the plug-in had the host send: to a friend ("发送好友消息") or into a group.
struct SentMessage {
  bool group;
  std::int64_t robot;
  std::int64_t target;
  std::string text;
};

class Simulation {
 public:
  Simulation(Host& host, Reporter& report);
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // The key the plug-in was given; a call with another key is pointed out.
  void SetKey(std::string key);
  // A file the host holds: the download-address operations answer `url` for `id`.
  void AddFile(const std::string& id, const std::string& url);
  // From now on every call of `op` stores `values` into its by-reference arguments, besides
  // what it stored before into the arguments `values` leave out.
  void SetStores(const HostOperationInfo& op, std::vector<StoredValue> values);
  // Waits until every download started so far has ended (and its callback returned).
  void WaitForDownloads() { downloads_.Wait(); }
  std::vector<SentMessage> Messages() const;
  std::vector<DownloadResult> DownloadResults() const { return downloads_.Results(); }

 private:
  void Report(const HostCall& call, const HostOperationInfo& op, const std::string& answer);
  std::string AddressOf(const std::string& id);
  std::string StartDownload(const HostCall& call);
  void Finished(const DownloadResult& result, std::uint32_t callback);

  Host& host_;
  Reporter& report_;
  mutable std::mutex mutex_;
  std::string key_;
  std::map<std::string, std::string> files_;
  std::vector<SentMessage> messages_;
  std::map<std::string, std::vector<StoredValue>> stores_;  // by operation
  // Per call being handled, from its answer or action to its report: the download it asked
  // for (url, path, callback) and what the host stored into its by-reference arguments.
  PerThread<std::optional<HostCall>> pending_;
  PerThread<std::vector<std::string>> stored_;
  Downloads downloads_;
};

}  // namespace kestrave::hostsim
