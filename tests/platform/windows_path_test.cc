#include "platform/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t::platform {
namespace {

TEST(BaseName, IsThePartAfterTheLastBackslash) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\dir\\actionname2txt.exe", "actionname2txt.exe"},
      {"actionname2txt.exe", "actionname2txt.exe"},
      {"C:\\dir\\", ""},
      {"\\\\server\\share\\a.exe", "a.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(BaseName(c.path, 1252), c.base) << c.path;
}

// In code page 932 (Shift-JIS) 0x95 0x5C is one character, whose second
// byte is a backslash's; in code page 1252 they are two.
TEST(BaseName, ATrailByteThatLooksLikeABackslashIsNoSeparator) {
  const std::string path = "C:\\dir\\\x95\x5C.exe";
  EXPECT_STREQ(BaseName(path.c_str(), 932), "\x95\x5C.exe");
  EXPECT_STREQ(BaseName(path.c_str(), 1252), ".exe");
}

}  // namespace
}  // namespace a2t::platform
