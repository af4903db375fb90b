// The one product version, made by the build from the project's version, as the outside sees
// it: the version resource of Kestrave.dll read with the Win32 version functions, and the
// "appv" of the registration text.
#include "plugin/version.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "test_host.h"

namespace kestrave {
namespace {

// The version resource of the DLL beside the test program.
std::vector<unsigned char> VersionResource() {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(L"Kestrave.dll", &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(L"Kestrave.dll", 0, size, block.data())) block.clear();
  return block;
}

// A string of the resource's first translation, or "(none)".
std::wstring StringValue(std::vector<unsigned char>& block, const wchar_t* name) {
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation) {
    return L"(none)";
  }
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
           translation->codePage, name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length)) {
    return L"(none)";
  }
  return value;
}

TEST(Version, ResourceNumbersAreTheProjectVersion) {
  std::vector<unsigned char> block = VersionResource();
  ASSERT_FALSE(block.empty()) << "Kestrave.dll has no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(KESTRAVE_VERSION_MINOR, KESTRAVE_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, KESTRAVE_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST(Version, ResourceTextsNameTheFileAndItsVersion) {
  std::vector<unsigned char> block = VersionResource();
  ASSERT_FALSE(block.empty());
  const struct {
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"FileVersion", L"" KESTRAVE_FILE_VERSION_TEXT},
      {L"ProductVersion", L"" KESTRAVE_VERSION_TEXT},
      {L"OriginalFilename", L"Kestrave.dll"},
      {L"ProductName", L"Kestrave"},
      {L"FileDescription", L"Kestrave file transfer plug-in"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringValue(block, c.name), c.expected) << c.name;
}

TEST(Version, RegistrationNamesTheProjectVersion) {
  testhost::TestHost host;
  ASSERT_TRUE(host.Load());
  const std::string json = host.Initialize();
  EXPECT_NE(json.find("\"appv\":\"" KESTRAVE_VERSION_TEXT "\","), std::string::npos) << json;
}

}  // namespace
}  // namespace kestrave
