#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

namespace a2t::platform {
namespace {

// A module whose folder path passes MAX_PATH is named by its own file name,
// not by the tail of a path cut at 260 characters. The probe module, beside
// this test program, is copied into such a folder and loaded from there.
TEST(LocateCode, NamesAModuleByItsFileNameHoweverLongItsPath) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring probe(self, n);
  probe.replace(probe.rfind(L'\\') + 1, std::wstring::npos, L"a2t_probe_module.dll");
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::vector<std::wstring> folders = {std::wstring(temp) + L"a2t-long-path-" +
                                       std::to_wstring(GetCurrentProcessId())};
  while (folders.back().size() <= MAX_PATH) {
    folders.push_back(folders.back() + L"\\a-folder-whose-name-makes-the-path-long");
  }
  for (const std::wstring& folder : folders) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring copy = folders.back() + L"\\a2t-probe-in-a-long-path.dll";
  ASSERT_TRUE(CopyFileW(probe.c_str(), copy.c_str(), FALSE));
  const HMODULE module = LoadLibraryW(copy.c_str());
  ASSERT_NE(module, nullptr);
  const auto code = reinterpret_cast<std::uintptr_t>(GetProcAddress(module, "A2tProbe"));
  ASSERT_NE(code, 0u);

  const CodeLocation where = Env::Default().LocateCode(reinterpret_cast<const void*>(code));
  EXPECT_STREQ(where.module_name, "a2t-probe-in-a-long-path.dll");
  EXPECT_EQ(where.offset, code - reinterpret_cast<std::uintptr_t>(module));

  FreeLibrary(module);
  DeleteFileW(copy.c_str());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    RemoveDirectoryW(folder->c_str());
  }
}

}  // namespace
}  // namespace a2t::platform
