// The voice conversions: external tools from the run directory's "main\corn" turn a voice file
// into MP3, SILK or AMR by way of temporary files in "main\data\voice".
#include <optional>
#include <span>
#include <string>

#include "hostapi/host_api.h"
#include "media/tool_process.h"
#include "media/voice_files.h"
#include "media/voice_work.h"

namespace kestrave {
namespace {

using media::ToolRun;
using media::WorkBase;

// One command line: the tool, named relative to the run directory, and its arguments, in which
// {source} and {base.ext} stand for the quoted source path and temporary file.
struct ToolStep {
  const char* tool;
  const wchar_t* arguments;
};

constexpr ToolStep kAmrToMp3[] = {{"ffmpeg", L"-i {source} {base.mp3}"}};
constexpr ToolStep kSilkToMp3[] = {
    {"silk_v3_decoder", L"{source} {base.pcm}"},
    {"ffmpeg", L"-f s16le -ar 24000 -ac 1 -i {base.pcm} {base.mp3}"}};
constexpr ToolStep kToSilk[] = {
    {"ffmpeg", L"-i {source} -f s16le -ar 24000 -ac 1 -acodec pcm_s16le {base.pcm}"},
    {"silkencoder", L"pts -i {base.pcm} -o {base.silk} -s 24000"}};
constexpr ToolStep kToAmr[] = {{"ffmpeg", L"-i {source} -f wav {base.wav}"},
                               {"ffmpeg", L"-i {base.wav} -ar 8000 -ab 12.2k -ac 1 {base.amr}"}};

struct Conversion {
  const char* tag;
  const char* verb;                    // 解码 or 编码, for the log line
  std::span<const char* const> tools;  // required, checked in this order
  std::span<const ToolStep> steps;     // for SILK sources when AMR ones have steps of their own
  std::span<const ToolStep> amrSteps;  // empty when AMR sources are not told apart
  const wchar_t* output;
  const wchar_t* temporaries[2];  // deleted afterwards, in this order
};

constexpr const char* kDecodeTools[] = {"ffmpeg", "silk_v3_decoder"};
constexpr const char* kSilkTools[] = {"ffmpeg", "silkencoder"};
constexpr const char* kAmrTools[] = {"ffmpeg"};

const Conversion kSilkDecode{.tag = "silk解码",
                             .verb = "解码",
                             .tools = kDecodeTools,
                             .steps = kSilkToMp3,
                             .amrSteps = kAmrToMp3,
                             .output = L".mp3",
                             .temporaries = {L".mp3", L".pcm"}};
const Conversion kSilkEncode{.tag = "silk编码",
                             .verb = "编码",
                             .tools = kSilkTools,
                             .steps = kToSilk,
                             .amrSteps = {},
                             .output = L".silk",
                             .temporaries = {L".pcm", L".silk"}};
const Conversion kAmrEncode{.tag = "amr编码",
                            .verb = "编码",
                            .tools = kAmrTools,
                            .steps = kToAmr,
                            .amrSteps = {},
                            .output = L".amr",
                            .temporaries = {L".wav", L".amr"}};

// A source path relative to the run directory, as the tools see it; the process's current
// directory may have been changed by other code.
std::wstring AsToolsSeeIt(const std::wstring& runDirectory, const std::wstring& path) {
  const bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/');
  const bool drive = path.size() >= 2 && path[1] == L':';
  return rooted || drive ? path : runDirectory + L'\\' + path;
}

bool IsAmrFile(const std::wstring& path) {
  static constexpr std::uint8_t kSignature[] = {'#', '!', 'A', 'M', 'R'};
  return media::FileBeginsWith(path, kSignature);
}

std::wstring CommandLine(const ToolStep& step, const std::wstring& source, const WorkBase& base) {
  std::wstring line = L"main\\corn\\" + media::WideFromGbk(step.tool) + L' ';
  const std::wstring_view arguments = step.arguments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != L'{') {
      line += arguments[i];
      continue;
    }
    const std::size_t close = arguments.find(L'}', i);
    const std::wstring_view word = arguments.substr(i + 1, close - i - 1);
    line += L'"';
    line += word == L"source" ? source : base.path() + std::wstring(word.substr(4));
    line += L'"';
    i = close;
  }
  return line;
}

// Why a tool run failed, or empty when it ended with exit code 0.
std::string FailureOf(const ToolStep& step, const ToolRun& run, std::uint32_t limitMs) {
  const std::string tool = std::string(step.tool) + ".exe";
  switch (run.outcome) {
    case ToolRun::Outcome::kNotStarted:
      return tool + " 无法启动（错误 " + std::to_string(run.code) + "）";
    case ToolRun::Outcome::kTimedOut:
      return tool + " 超过 " + std::to_string(limitMs) + " 毫秒未结束，已终止";
    case ToolRun::Outcome::kEnded:
      return run.code == 0 ? std::string() : tool + " 退出码 " + std::to_string(run.code);
  }
  return {};
}

class VoiceCall {
 public:
  VoiceCall(const HostApi& api, const Conversion& conversion)
      : api_(api), c_(conversion), runDirectory_(media::VoiceRunDirectory()) {}

  HostBytes Run(std::string_view source);

 private:
  void Log(const std::string& body) const { api_.Log(std::string(c_.tag) + "->" + body); }
  HostBytes Fail(const std::string& reason) const {
    Log(std::string(c_.verb) + "失败：" + reason);
    return {};
  }
  std::wstring ToolPath(const char* tool) const {
    return runDirectory_ + L"\\main\\corn\\" + media::WideFromGbk(tool) + L".exe";
  }
  std::string RunSteps(std::span<const ToolStep> steps, const std::wstring& source,
                       const WorkBase& base) const;
  HostBytes Output(const WorkBase& base, std::string& failure) const;

  const HostApi& api_;
  const Conversion& c_;
  const std::wstring runDirectory_;
};

HostBytes VoiceCall::Run(std::string_view source) {
  for (const char* tool : c_.tools) {
    if (!media::FileExists(ToolPath(tool))) {
      Log("corn文件夹缺少语音转码库，请自行到官网或交流群下载");
      return {};
    }
  }
  // A path with a double quote names no file and could not be quoted on a command line.
  const std::wstring sourcePath = media::WideFromGbk(source);
  const std::wstring sourceFile = AsToolsSeeIt(runDirectory_, sourcePath);
  if (source.find('"') != std::string_view::npos || !media::FileExists(sourceFile)) {
    Log("音频文件不存在");
    return {};
  }
  const std::wstring workDirectory = runDirectory_ + L"\\main\\data\\voice";
  if (!media::CreateDirectories(workDirectory)) return Fail("无法创建工作目录");
  const WorkBase base(workDirectory, media::SourceName(source));
  const bool amr = !c_.amrSteps.empty() && IsAmrFile(sourceFile);
  std::string failure = RunSteps(amr ? c_.amrSteps : c_.steps, sourcePath, base);
  HostBytes output;
  if (failure.empty()) output = Output(base, failure);
  for (const wchar_t* extension : c_.temporaries) media::DeleteIfPresent(base.With(extension));
  if (!failure.empty()) return Fail(failure);
  Log(std::string(c_.verb) + "完成");
  return output;
}

std::string VoiceCall::RunSteps(std::span<const ToolStep> steps, const std::wstring& source,
                                const WorkBase& base) const {
  const std::uint32_t limitMs = media::VoiceToolTimeLimit();
  for (const ToolStep& step : steps) {
    const ToolRun run = media::RunTool(ToolPath(step.tool), CommandLine(step, source, base),
                                       runDirectory_, limitMs);
    std::string failure = FailureOf(step, run, limitMs);
    if (!failure.empty()) return failure;
  }
  return {};
}

HostBytes VoiceCall::Output(const WorkBase& base, std::string& failure) const {
  const std::wstring path = base.With(c_.output);
  if (!media::FileExists(path)) {
    failure = "未生成输出文件";
    return {};
  }
  std::optional<HostBytes> bytes = media::ReadWholeFile(path);
  if (!bytes)
    failure = "无法读取输出文件";
  else if (bytes->bytes().empty())
    failure = "输出文件为空";
  return bytes ? std::move(*bytes) : HostBytes();
}

}  // namespace

HostBytes HostApi::SilkDecode(TextArg source) const {
  return VoiceCall(*this, kSilkDecode).Run(source.text);
}

HostBytes HostApi::SilkEncode(TextArg source) const {
  return VoiceCall(*this, kSilkEncode).Run(source.text);
}

HostBytes HostApi::AmrEncode(TextArg source) const {
  return VoiceCall(*this, kAmrEncode).Run(source.text);
}

}  // namespace kestrave
