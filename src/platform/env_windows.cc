// The Win32 backend: kernel32 and user32 calls, 8-bit ("A") forms
// throughout, as a console program of the ANSI code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cassert>
#include <memory>

#include "platform/env.h"
#include "platform/windows_io_code.h"
#include "platform/windows_path.h"
#include "platform/windows_wide_to_ansi.h"
#include "util/no_destructor.h"

namespace a2t::platform {
namespace {

class Win32InputFile final : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}
  ~Win32InputFile() override { CloseHandle(handle_); }

  // A synchronous read at the end of a file succeeds with no bytes, so a
  // read that fails is a failure whatever its code.
  ReadResult Read(void* dst, std::size_t n) override {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min(n, kMaxTransfer));
    if (!ReadFile(handle_, dst, ask, &got, nullptr)) {
      return {.code = IoCodeFromLastError(GetLastError())};
    }
    return {.got = got};
  }

 private:
  HANDLE handle_;
};

class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE handle) : handle_(handle) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // The dump writes at most 128 bytes at a time; a successful WriteFile has
  // written them all.
  IoCode Write(const void* src, std::size_t n) override {
    DWORD put = 0;
    if (!WriteFile(handle_, src, static_cast<DWORD>(n), &put, nullptr)) {
      return IoCodeFromLastError(GetLastError());
    }
    return kIoOk;
  }

  IoCode Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return IoCodeFromLastError(GetLastError());
    return kIoOk;
  }

 private:
  HANDLE handle_;  // INVALID_HANDLE_VALUE once closed
};

// The system's words for an error code, as FormatMessageA gives them; empty
// where the system has none.
std::string SystemText(DWORD error) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, text, sizeof text, nullptr);
  return std::string(text, n);
}

// The whole path of module's file (null: the program's own), or null where
// the system cannot give it. GetModuleFileNameA cuts a longer path silently
// at the size that it is given, so the buffer holds the longest path of the
// system, 32,767 characters of up to two bytes each in a double-byte code
// page. Static, as the failure report allocates nothing.
const char* ModuleFilePath(HMODULE module) {
  static char path[2 * 32767 + 1];
  const DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return n != 0 && n < sizeof path ? path : nullptr;
}

class Win32Env final : public Env {
 public:
  // The command text's code page is the thread's, named at each conversion.
  bool Start() override { return true; }

  OpenedInput OpenForReading(const char* name) override {
    OpenedInput result;
    const HANDLE handle =
        CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      result.failure_text = SystemText(GetLastError());
      return result;
    }
    result.file = std::make_unique<Win32InputFile>(handle);
    return result;
  }

  std::string FullPathName(const char* name) override {
    std::string path(MAX_PATH, '\0');
    for (;;) {
      const DWORD n = GetFullPathNameA(name, static_cast<DWORD>(path.size()), path.data(), nullptr);
      if (n == 0) return name;
      if (n < path.size()) {
        path.resize(n);
        return path;
      }
      path.resize(n);
    }
  }

  OpenedOutput CreateForWriting(const char* name) override {
    OpenedOutput result;
    const HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      result.code = IoCodeFromLastError(GetLastError());
      return result;
    }
    result.code = HandleKindCode(handle);
    if (result.code != kIoOk) {
      CloseHandle(handle);
      return result;
    }
    result.file = std::make_unique<Win32OutputFile>(handle);
    return result;
  }

  // Every request is a block of a table's arena, a quarter of a megabyte or
  // more: whole pages from VirtualAlloc, zeroed by the system and backed by
  // memory only where they are written.
  void* AllocateZeroed(std::size_t bytes) override {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  }
  void Release(void* block) override { VirtualFree(block, 0, MEM_RELEASE); }

  IoCode WideToAnsi(std::u16string_view text, std::string& out) override {
    assert(!text.empty());
    return WideToCodePage(text, out);
  }

  CodeLocation LocateCode(const void* address) override {
    CodeLocation where;
    MEMORY_BASIC_INFORMATION region{};
    const bool committed = address != nullptr &&
                           VirtualQuery(address, &region, sizeof region) != 0 &&
                           region.State == MEM_COMMIT;
    const char* path =
        committed ? ModuleFilePath(static_cast<HMODULE>(region.AllocationBase)) : nullptr;
    if (path != nullptr) {
      where.SetModuleName(BaseName(path));
      where.offset = reinterpret_cast<std::uintptr_t>(address) -
                     reinterpret_cast<std::uintptr_t>(region.AllocationBase);
      return where;
    }
    path = ModuleFilePath(nullptr);
    where.SetModuleName(path != nullptr ? BaseName(path) : "");
    where.SetOutsideAnyModule(address);
    return where;
  }

  void ConvertToOem(char* text) override { CharToOemA(text, text); }

  void WriteStandardError(const char* bytes, std::size_t n) override {
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(n), &put, nullptr);
  }

  bool DebuggerTakesFailures() override { return IsDebuggerPresent() != FALSE; }
};

}  // namespace

Env& Env::Default() {
  static NoDestructor<Win32Env> env;  // never destroyed: the report may run at exit
  return env.get();
}

}  // namespace a2t::platform
