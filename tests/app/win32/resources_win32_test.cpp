// momiro.exe and momiro-demo.exe as Explorer reads them: the project's icon in the sizes
// Explorer asks for, and version information naming the program and its version.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/win32/utf16_win32.h"

namespace {

std::wstring ProgramPath(const char* name) { return Utf8ToUtf16(std::string(MOMIRO_BINARY_DIR) + "/" + name); }

// Maps the program as data only, so none of its code runs. The destructor frees the mapping even
// when an ASSERT leaves the test early. Pointers from LockResource point into it, so the Module
// must outlive their use.
struct Module {
  explicit Module(const std::wstring& path)
      : Handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Module() {
    // Handle is null when the load failed; the test reports that itself.
    if (Handle) FreeLibrary(Handle);
  }
  HMODULE Handle;
};

// The version resource's string NAME, in the block of Japanese in Unicode.
std::string VersionString(const std::wstring& path, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Each failing step returns its own bracketed text instead of an empty string, so the caller's
  // EXPECT_EQ shows how far the lookup got.
  if (size == 0) return "(no version information)";
  std::string data(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return "(unreadable)";
  void* value = nullptr;
  UINT length = 0;
  // The block's name is two hex numbers run together: 0411 for the language, Japanese, and 04B0,
  // which is 1200, for the Unicode code page.
  const std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
  if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) return "(none)";
  // The value points into data, so it must be converted to a string of its own before data goes.
  return Utf16ToUtf8(static_cast<const wchar_t*>(value));
}

// Both tests walk this table, so a program added here has its icon and its version strings
// checked.
const struct {
  const char* File;
  const char* Description;
} Programs[] = {
    {"momiro.exe", "momiro 温度と気圧"},
    {"momiro-demo.exe", "momiro 温度と気圧 デモ"},
};

TEST(WindowsResources, EachProgramHasTheIconInEverySizeExplorerShows) {
  for (const auto& program : Programs) {
    SCOPED_TRACE(program.File);
    Module module(ProgramPath(program.File));
    ASSERT_NE(module.Handle, nullptr) << "cannot load " << program.File;
    HRSRC found = FindResourceW(module.Handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module.Handle, found)));
    ASSERT_NE(directory, nullptr);
    for (int size : {16, 32, 48, 256}) {
      const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
      ASSERT_GT(id, 0) << size;
      // The directory holds no pictures, only the numbers of the RT_ICON resources that do.
      HRSRC image = FindResourceW(module.Handle, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
      ASSERT_NE(image, nullptr) << size;
      HICON icon = CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(module.Handle, image))),
                                            SizeofResource(module.Handle, image), TRUE, 0x00030000, size, size,
                                            LR_DEFAULTCOLOR);
      ASSERT_NE(icon, nullptr) << size;
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP bitmap{};
      // A monochrome icon has no colour bitmap, and its mask stacks two pictures: 16 pixels wide
      // is 32 high. Only the width can be compared in both cases.
      GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size) << "the icon for " << size << " pixels";
      // GetIconInfo hands out copies of the bitmaps that DestroyIcon does not free.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
  }
}

TEST(WindowsResources, EachProgramNamesItselfAndTheVersion) {
  for (const auto& program : Programs) {
    SCOPED_TRACE(program.File);
    const std::wstring path = ProgramPath(program.File);
    EXPECT_EQ(VersionString(path, L"ProductName"), "momiro");
    EXPECT_EQ(VersionString(path, L"ProductVersion"), MOMIRO_VERSION);
    EXPECT_EQ(VersionString(path, L"FileVersion"), MOMIRO_VERSION);
    // Compared as UTF-8 bytes, since VersionString converts from the resource's UTF-16.
    EXPECT_EQ(VersionString(path, L"FileDescription"), program.Description);
    EXPECT_EQ(VersionString(path, L"OriginalFilename"), program.File);
  }
}

}  // namespace
