/*
 * Checks path joining as pure text from a table of base, name and expected path, then uses
 * JoinNormalized itself as the yardstick for AbsolutePath.
 */
#include "platform/linux_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace a2t::platform {
namespace {

// Climbing stops at the root: "/tmp" with "../../../a" gives "/a". An absolute name drops the
// base, and an empty base leaves the result relative.
TEST(JoinNormalized, JoinsAndFoldsLexically) {
  const struct {
    const char* base;
    const char* name;
    const char* path;
  } cases[] = {
      {"/tmp/x", "actionname-e.dat", "/tmp/x/actionname-e.dat"},
      {"/", "a", "/a"},
      {"/tmp//x/", "./a", "/tmp/x/a"},
      {"/tmp/x", "../y/a", "/tmp/y/a"},
      {"/tmp", "../../../a", "/a"},
      {"/tmp/x", "/abs/./b", "/abs/b"},
      {"/tmp/x", "..", "/tmp"},
      {"/", "..", "/"},
      {"", "a/./b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinNormalized(c.base, c.name), c.path) << c.name;
}

TEST(AbsolutePath, StandsOnTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(AbsolutePath("file.dat"), JoinNormalized(cwd, "file.dat"));
}

}  // namespace
}  // namespace a2t::platform
