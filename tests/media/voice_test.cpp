// The voice conversions with stand-in tools (voice_standin.cpp) in a run directory of the
// test's own. The test process's current directory is not that run directory, so every
// conversion that works also shows that the tools are started there and found by full path.
#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/platform.h"
#include "media/voice_work.h"
#include "media_host.h"

namespace kestrave {
namespace {

using media::WideFromGbk;

// Paths, names and log texts are GBK strings throughout these tests and become wide only at the
// Windows calls. Copying unit by unit into a u16string works because wchar_t is 16 bits wide on
// Windows.
std::string Gbk(std::wstring_view text) {
  return json::platform::Utf16ToGbk(std::u16string(text.begin(), text.end()));
}

// Replaces a file that already exists, which SetMode and the "not a program" case depend on. The
// name hides the Windows function inside this namespace, so the call below needs its leading "::".
void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE file =
      CreateFileW(WideFromGbk(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// A missing file reads as "", the same as an empty one. ToolCalls relies on this: when no tool has
// started there is no log, and the result is an empty list.
std::string ReadFile(const std::string& path) {
  HANDLE file = CreateFileW(WideFromGbk(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  // A successful read of zero bytes marks the end of the file.
  while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
         got)
    bytes.append(buffer, got);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return bytes;
}

// The names in a directory (without "." and "..").
std::vector<std::string> Listing(const std::string& dir) {
  // A directory that does not exist gives an empty list, so an "is empty" check on it also passes
  // when it was never made.
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(WideFromGbk(dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Gbk(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// DeleteFileW fails on a directory, and that failure is what selects the recursion. Listing closes
// its search handle before anything is deleted, since an open one would keep the directory from
// going away. A missing `dir` does no harm.
void RemoveTree(const std::string& dir) {
  for (const std::string& name : Listing(dir)) {
    const std::string path = dir + "\\" + name;
    if (!DeleteFileW(WideFromGbk(path).c_str())) RemoveTree(path);
  }
  RemoveDirectoryW(WideFromGbk(dir).c_str());
}

std::string Text(const HostBytes& bytes) {
  const auto b = bytes.bytes();
  return std::string(b.begin(), b.end());
}

// Replaces every "{name}" of `text`.
std::string Fill(std::string text, const std::string& name, const std::string& value) {
  // The search goes on behind the inserted value, so a value that itself contains the name is not
  // replaced again and the loop ends. Callers pass the name with its braces.
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size())
    text.replace(at, name.size(), value);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

using Conversion = HostBytes (HostApi::*)(TextArg) const;

const char kToolMessage[] = "corn文件夹缺少语音转码库，请自行到官网或交流群下载";

// Gives each test a run directory of its own. The directory, the time limit and the source of work
// numbers are set through free functions and not on `api`, so they would outlast the test if the
// destructor did not reset them.
class VoiceTest : public MediaHostTest {
 protected:
  VoiceTest() {
    // Counts the fixtures within this process; together with the process id it keeps apart test
    // processes that run at the same time.
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    run_ = Gbk(temp) + "kestrave-voice-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(counter++);
    // Parents come first because CreateDirectoryW makes one level only. "main\data" is left out on
    // purpose: the conversions have to make it, and one test checks that a refused call does not.
    for (const char* dir : {"", "\\main", "\\main\\corn", "\\src"})
      CreateDirectoryW(WideFromGbk(run_ + dir).c_str(), nullptr);
    media::SetVoiceRunDirectory(WideFromGbk(run_));
  }
  ~VoiceTest() override {
    media::SetVoiceRunDirectory({});
    media::SetVoiceToolTimeLimit(media::kDefaultToolTimeLimitMs);
    // The sources set by the tests capture local variables by reference, and those are gone by
    // now, so no later conversion may draw from them.
    media::SetWorkNumberSource(nullptr);
    RemoveTree(run_);
  }

  void InstallTools(std::initializer_list<const char*> tools) const {
    wchar_t self[MAX_PATH];
    std::wstring standin(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    standin = standin.substr(0, standin.find_last_of(L'\\')) + L"\\kestrave-voice-standin.exe";
    for (const char* tool : tools)
      CopyFileW(standin.c_str(), WideFromGbk(Corn() + tool + ".exe").c_str(), FALSE);
  }
  void InstallAllTools() const { InstallTools({"ffmpeg", "silk_v3_decoder", "silkencoder"}); }
  // The mode stays until it is written again. An empty mode acts like no mode file, so the tool
  // works normally.
  void SetMode(const char* tool, const char* mode) const {
    WriteFile(Corn() + tool + ".mode", mode);
  }

  // A source file under the run directory's "src", by its GBK name; returns its full path.
  std::string Source(const std::string& name, const std::string& bytes) const {
    // `name` may contain folders, but they must exist already, since only the file is created.
    const std::string path = run_ + "\\src\\" + name;
    WriteFile(path, bytes);
    return path;
  }

  std::string Corn() const { return run_ + "\\main\\corn\\"; }
  std::string WorkDirectory() const { return run_ + "\\main\\data\\voice"; }
  // One entry for each tool that got as far as writing its log, in that order. The log grows over
  // the whole test, so tests that count calls per case delete it between cases.
  std::vector<std::string> ToolCalls() const { return Lines(ReadFile(Corn() + "calls.log")); }

  // The log lines written, each checked for the default colours.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& call : host.CallsOf("输出日志")) {
      EXPECT_EQ(call.args.size(), 3u);
      // An EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
      // value, so a call of the wrong shape is skipped before its arguments are indexed.
      if (call.args.size() != 3) continue;
      EXPECT_EQ(call.args[1], "32768");
      EXPECT_EQ(call.args[2], "16777215");
      lines.push_back(call.args[0]);
    }
    return lines;
  }

  // The base in a tool's command line: its last quoted path without the extension.
  static std::string BaseOf(const std::string& line) {
    // For silkencoder the last quoted path is not the end of the line: `-o "...\5151a.silk" -s
    // 24000` gives "...\5151a". Only the last extension is cut, so "1234a.b.pcm" keeps "1234a.b".
    const std::size_t close = line.rfind('"');
    const std::size_t open = line.rfind('"', close - 1);
    const std::string path = line.substr(open + 1, close - open - 1);
    return path.substr(0, path.rfind('.'));
  }

  // Checks that `base` is the work directory, a number from 1000 to 999999 and `stem`.
  void ExpectBase(const std::string& base, const std::string& stem) const {
    // The ASSERTs leave only this helper; the calling test goes on after a failure.
    const std::string dir = WorkDirectory() + "\\";
    ASSERT_EQ(base.substr(0, dir.size()), dir) << base;
    const std::string name = base.substr(dir.size());
    // Without this check the subtraction below would wrap around for a name shorter than the stem.
    ASSERT_GE(name.size(), stem.size()) << base;
    EXPECT_EQ(name.substr(name.size() - stem.size()), stem) << base;
    // The stem is taken off the end and the rest must be the number: "4242a.b" with the stem "a.b"
    // leaves "4242". With an empty stem the whole name is the number.
    const std::string digits = name.substr(0, name.size() - stem.size());
    // Checked first because std::stol throws on text that does not start with a number.
    ASSERT_TRUE(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
        << base;
    const long number = std::stol(digits);
    EXPECT_TRUE(number >= 1000 && number <= 999999) << base;
  }

  // GBK and without a trailing backslash, so whatever is appended begins with one.
  std::string run_;
};

// Each refused call must return no bytes, write exactly one log line, start no tool and leave the
// disk as it was. One row has all the tools it needs, which shows that a refusal depends on the
// conversion called and not on a full set.
TEST_F(VoiceTest, MissingToolsRefuseBeforeAnythingElse) {
  struct Case {
    std::initializer_list<const char*> tools;
    const char* tag;
    Conversion convert;
    bool works;
  };
  const Case cases[] = {
      {{}, "silk解码", &HostApi::SilkDecode, false},
      {{}, "silk编码", &HostApi::SilkEncode, false},
      {{}, "amr编码", &HostApi::AmrEncode, false},
      // The decoder is required even for an AMR source, which would need only ffmpeg.
      {{"ffmpeg"}, "silk解码", &HostApi::SilkDecode, false},
      {{"ffmpeg"}, "silk编码", &HostApi::SilkEncode, false},
      {{"ffmpeg"}, "amr编码", &HostApi::AmrEncode, true},
      {{"ffmpeg", "silk_v3_decoder"}, "silk编码", &HostApi::SilkEncode, false},
      {{"silk_v3_decoder", "silkencoder"}, "silk解码", &HostApi::SilkDecode, false},
  };
  // The content begins with the AMR signature, so the row with only ffmpeg shows that SilkDecode
  // checks for its decoder before it looks at the kind of source.
  const std::string source = Source("v.amr", "#!AMR\n");
  for (const Case& c : cases) {
    // Takes away the tools and the call log of the previous row together; "corn" is then made
    // again empty.
    RemoveTree(run_ + "\\main\\corn");
    CreateDirectoryW(WideFromGbk(run_ + "\\main\\corn").c_str(), nullptr);
    // The row that works creates "data", and the rows after it check that none is there.
    RemoveTree(run_ + "\\main\\data");
    host.ClearCalls();
    InstallTools(c.tools);
    const std::string bytes = Text((api.*c.convert)(source));
    if (c.works) {
      // Two steps, the later one in front: the first writes "wav:" and the source, the second puts
      // "amr:" before that.
      EXPECT_EQ(bytes, "amr:wav:#!AMR\n") << c.tag;
      continue;
    }
    EXPECT_EQ(bytes, "") << c.tag;
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(c.tag) + "->" + kToolMessage})
        << c.tag;
    EXPECT_TRUE(ToolCalls().empty()) << c.tag;
    EXPECT_TRUE(Listing(run_ + "\\main").size() == 1) << c.tag;  // no "data" made
  }
  // Tools are checked before the source.
  host.ClearCalls();
  // The last row left ffmpeg uninstalled, so here both the tool and the source are missing, and
  // the log must name the tool.
  EXPECT_EQ(Text(api.SilkEncode(run_ + "\\missing.wav")), "");
  EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("silk编码->") + kToolMessage});
}

TEST_F(VoiceTest, AMissingSourceIsLoggedAndNothingRuns) {
  InstallAllTools();
  // An absent file, a directory, a name with a quotation mark and an empty text. Windows allows no
  // quotation mark in a file name, and in a command line it would end the quoted path early.
  for (const std::string& source :
       {run_ + "\\src\\missing.silk", run_ + "\\src", run_ + "\\src\\a\"b.silk", std::string()}) {
    host.ClearCalls();
    EXPECT_EQ(Text(api.SilkDecode(source)), "") << source;
    EXPECT_EQ(LogLines(), std::vector<std::string>{"silk解码->音频文件不存在"}) << source;
  }
  // The call log is not deleted inside the loop, so this covers all four sources.
  EXPECT_TRUE(ToolCalls().empty());
}

TEST_F(VoiceTest, ConversionsRunTheirCommandLinesAndLeaveNothingBehind) {
  struct Case {
    const char* tag;
    Conversion convert;
    const char* name;
    std::string bytes;
    std::string result;
    std::vector<std::string> commandLines;
    const char* done;
  };
  // "{source}" and "{base}" are filled in per case, because the base holds a number that is known
  // only after the conversion has run.
  const std::vector<std::string> silkToMp3 = {
      R"(main\corn\silk_v3_decoder "{source}" "{base}.pcm")",
      R"(main\corn\ffmpeg -f s16le -ar 24000 -ac 1 -i "{base}.pcm" "{base}.mp3")"};
  const std::vector<std::string> amrToMp3 = {R"(main\corn\ffmpeg -i "{source}" "{base}.mp3")"};
  const std::vector<std::string> toSilk = {
      R"(main\corn\ffmpeg -i "{source}" -f s16le -ar 24000 -ac 1 -acodec pcm_s16le "{base}.pcm")",
      R"(main\corn\silkencoder pts -i "{base}.pcm" -o "{base}.silk" -s 24000)"};
  const std::vector<std::string> toAmr = {
      R"(main\corn\ffmpeg -i "{source}" -f wav "{base}.wav")",
      R"(main\corn\ffmpeg -i "{base}.wav" -ar 8000 -ab 12.2k -ac 1 "{base}.amr")"};
  // The results read from the last step back to the source: for "SILK" the decoder writes
  // "pcm:SILK" and ffmpeg turns that into "mp3:pcm:SILK". An AMR source skips the decoder, so
  // "pcm:" is missing there.
  const Case cases[] = {
      {"silk解码", &HostApi::SilkDecode, "a.silk", "SILK", "mp3:pcm:SILK", silkToMp3, "解码完成"},
      {"silk解码", &HostApi::SilkDecode, "v.amr", "#!AMR\n12", "mp3:#!AMR\n12", amrToMp3,
       "解码完成"},
      // Shorter than the signature, or empty: taken as SILK.
      {"silk解码", &HostApi::SilkDecode, "short.amr", "#!AM", "mp3:pcm:#!AM", silkToMp3,
       "解码完成"},
      {"silk解码", &HostApi::SilkDecode, "empty.amr", "", "mp3:pcm:", silkToMp3, "解码完成"},
      {"silk编码", &HostApi::SilkEncode, "b.wav", "W", "silk:pcm:W", toSilk, "编码完成"},
      {"amr编码", &HostApi::AmrEncode, "c.mp3", "M", "amr:wav:M", toAmr, "编码完成"},
  };
  InstallAllTools();
  for (const Case& c : cases) {
    // Leaves only this case's command lines in the log, so their number can be compared exactly.
    DeleteFileW(WideFromGbk(Corn() + "calls.log").c_str());
    host.ClearCalls();
    const std::string source = Source(c.name, c.bytes);
    EXPECT_EQ(Text((api.*c.convert)(source)), c.result) << c.name;
    const std::vector<std::string> calls = ToolCalls();
    // Has to stop the test on a mismatch, since the lines below take the first call and index both
    // lists together.
    ASSERT_EQ(calls.size(), c.commandLines.size()) << c.name;
    // Taken from the first step and then expected in every step, which shows that one conversion
    // uses a single base for all its files.
    const std::string base = BaseOf(calls.front());
    ExpectBase(base, std::string(c.name).substr(0, std::string(c.name).rfind('.')));
    for (std::size_t i = 0; i < calls.size(); ++i)
      EXPECT_EQ(calls[i], Fill(Fill(c.commandLines[i], "{source}", source), "{base}", base));
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(c.tag) + "->" + c.done});
    // The result was returned although its file is gone, so the output is read before the work
    // files are deleted.
    EXPECT_TRUE(Listing(WorkDirectory()).empty()) << c.name;
  }
}

TEST_F(VoiceTest, TheBaseIsTheSourceNameWithoutItsLastExtension) {
  struct Case {
    std::string source;  // below the run directory's "src"
    std::string stem;
  };
  // "\x81\x5C" is a two-byte character whose second byte is '\'.
  const Case cases[] = {
      {"a.b.silk", "a.b"},   {"voice", "voice"},
      {"语音.silk", "语音"}, {"x\x81\x5Cy.silk", "x\x81\x5Cy"},
      {"d.e\\f", "f"},       {".silk", ""},
  };
  InstallAllTools();
  // Source does not make folders, so the one used by "d.e\f" must exist before the loop.
  CreateDirectoryW(WideFromGbk(run_ + "\\src\\d.e").c_str(), nullptr);
  for (const Case& c : cases) {
    DeleteFileW(WideFromGbk(Corn() + "calls.log").c_str());
    const std::string source = Source(c.source, "S");
    EXPECT_EQ(Text(api.AmrEncode(source)), "amr:wav:S") << c.source;
    const auto calls = ToolCalls();
    ASSERT_FALSE(calls.empty()) << c.source;
    ExpectBase(BaseOf(calls.front()), c.stem);
  }
  // Forward slashes separate too, and a relative path is taken from the run directory, where
  // the tools run, not from the process's current directory.
  for (const std::string& source : {run_ + "/src/d.e/f", std::string("src\\d.e\\f")}) {
    // Both spellings name the file "f" that the loop above wrote, so the content is still "S".
    DeleteFileW(WideFromGbk(Corn() + "calls.log").c_str());
    EXPECT_EQ(Text(api.AmrEncode(source)), "amr:wav:S") << source;
    const auto calls = ToolCalls();
    ASSERT_FALSE(calls.empty()) << source;
    ExpectBase(BaseOf(calls.front()), "f");
    // The path appears in the command line just as the caller wrote it, without being made
    // absolute.
    EXPECT_NE(calls.front().find("\"" + source + "\""), std::string::npos) << calls.front();
  }
}

// Each fault must give an empty result, one log line and an empty work directory, and no step may
// run after the one that failed. `toolsRun` counts the logged starts: 1 when the first step fails,
// 2 when the second does, and 0 when the program cannot start at all.
TEST_F(VoiceTest, FailingToolsAreLoggedAsFailures) {
  struct Case {
    const char* tool;
    const char* mode;
    Conversion convert;
    const char* name;
    std::string line;  // the log line, or its beginning when it ends in '…'
    std::size_t toolsRun;
  };
  const Case cases[] = {
      {"ffmpeg", "fail", &HostApi::AmrEncode, "c.mp3", "amr编码->编码失败：ffmpeg.exe 退出码 3", 1},
      {"silkencoder", "silent", &HostApi::SilkEncode, "b.wav", "silk编码->编码失败：未生成输出文件",
       2},
      {"ffmpeg", "empty", &HostApi::SilkDecode, "a.silk", "silk解码->解码失败：输出文件为空", 2},
      {"silk_v3_decoder", "hang", &HostApi::SilkDecode, "a.silk",
       "silk解码->解码失败：silk_v3_decoder.exe 超过 300 毫秒未结束，已终止", 1},
      {"ffmpeg", "not a program", &HostApi::AmrEncode, "c.mp3",
       "amr编码->编码失败：ffmpeg.exe 无法启动（错误 …", 0},
  };
  for (const Case& c : cases) {
    // Installing again and clearing every mode undoes the fault of the previous row, so the rows
    // do not depend on their order.
    InstallAllTools();
    for (const char* tool : {"ffmpeg", "silk_v3_decoder", "silkencoder"}) SetMode(tool, "");
    SetMode(c.tool, c.mode);
    // Only the hanging tool meets a short limit; a slow start of the others is no failure.
    const bool hangs = std::string(c.mode) == "hang";
    media::SetVoiceToolTimeLimit(hangs ? 300 : media::kDefaultToolTimeLimitMs);
    // Must follow InstallAllTools, which would overwrite it. The mode file of this row has no
    // effect; the fault is an .exe that holds plain text and cannot be started.
    if (std::string(c.mode) == "not a program") WriteFile(Corn() + c.tool + ".exe", "text");
    DeleteFileW(WideFromGbk(Corn() + "calls.log").c_str());
    host.ClearCalls();
    EXPECT_EQ(Text((api.*c.convert)(Source(c.name, "S"))), "") << c.mode;
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u) << c.mode;
    // Without '…' this is npos and both substr calls return the whole line, so the comparison is
    // exact. With it, only the part before the mark is compared, as the error number follows
    // there.
    const std::size_t open = c.line.find("…");
    EXPECT_EQ(lines[0].substr(0, open), c.line.substr(0, open)) << c.mode;
    // A slow start can leave the hanging tool ended before it wrote its line; no later step
    // runs after it.
    if (hangs) {
      EXPECT_LE(ToolCalls().size(), c.toolsRun) << c.mode;
    } else {
      EXPECT_EQ(ToolCalls().size(), c.toolsRun) << c.mode;
    }
    EXPECT_TRUE(Listing(WorkDirectory()).empty()) << c.mode;
  }
}

TEST_F(VoiceTest, AWorkDirectoryThatCannotBeMadeIsAFailure) {
  InstallAllTools();
  // The file takes the name of the folder, so neither "data" nor "voice" below it can be made. The
  // tools and the source are in order, which leaves this as the only cause of failure.
  WriteFile(run_ + "\\main\\data", "a file where the folder belongs");
  EXPECT_EQ(Text(api.AmrEncode(Source("c.mp3", "M"))), "");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"amr编码->编码失败：无法创建工作目录"});
  EXPECT_TRUE(ToolCalls().empty());
}

TEST_F(VoiceTest, AWorkNameWhoseFilesExistIsNotUsed) {
  InstallAllTools();
  CreateDirectoryW(WideFromGbk(run_ + "\\main\\data").c_str(), nullptr);
  CreateDirectoryW(WideFromGbk(WorkDirectory()).c_str(), nullptr);
  // The taken name is that of the final .silk and not of the .pcm written first, so a check of the
  // first file alone would miss it.
  WriteFile(WorkDirectory() + "\\4242a.silk", "left by someone");
  std::vector<std::uint32_t> numbers = {4242, 4242, 5151};
  // The number 4242 joined with the stem "a" is taken, so the first two draws are refused and the
  // third gives "5151a".
  media::SetWorkNumberSource([&, next = std::size_t{0}]() mutable { return numbers[next++]; });
  EXPECT_EQ(Text(api.SilkEncode(Source("a.wav", "W"))), "silk:pcm:W");
  EXPECT_EQ(BaseOf(ToolCalls().front()), WorkDirectory() + "\\5151a");
  // A name that is refused must not cost its owner the file: the content is neither overwritten
  // nor cleaned up.
  EXPECT_EQ(ReadFile(WorkDirectory() + "\\4242a.silk"), "left by someone");
}

TEST_F(VoiceTest, ConcurrentCallsForOneNameGetTheirOwnFiles) {
  InstallAllTools();
  // Every other draw is the same number, so the calls compete for it; names that differ only
  // in case share their files.
  std::atomic<int> draws{0};
  // Called from several threads at once, hence the atomic counter. Even draws give numbers of
  // their own (5000, 5002, 5004), odd ones give 4242, so a call that finds 4242 in use has to draw
  // again.
  media::SetWorkNumberSource([&] {
    const int n = draws++;
    return static_cast<std::uint32_t>(n % 2 ? 4242 : 5000 + n);
  });
  constexpr int kCalls = 8;
  // `results` gets its full size before the threads start, so each thread writes its own element
  // and the vector never moves.
  std::vector<std::string> sources, expected, results(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    std::string dir = "d";
    dir += std::to_string(i);
    CreateDirectoryW(WideFromGbk(run_ + "\\src\\" + dir).c_str(), nullptr);
    // Each file holds the name of its folder, so a result such as "silk:pcm:d3" shows which source
    // it came from and mixed-up work files would be noticed.
    sources.push_back(Source(dir + (i % 2 ? "\\Same.wav" : "\\same.wav"), dir));
    expected.push_back("silk:pcm:" + dir);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i)
    threads.emplace_back([&, i] { results[i] = Text(api.SilkEncode(sources[i])); });
  // All threads must end before the results are read and before the locals they refer to go away.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results, expected);
  // The lines are all alike, so the order in which the calls finish does not matter.
  EXPECT_EQ(LogLines(), std::vector<std::string>(kCalls, "silk编码->编码完成"));
  EXPECT_TRUE(Listing(WorkDirectory()).empty());
}

}  // namespace
}  // namespace kestrave
