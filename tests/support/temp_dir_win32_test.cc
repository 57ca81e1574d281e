// The Windows runner's temporary folders, named after the process and a
// count.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// Folders made by the test, removed when it ends however it ends.
struct MadeFolders {
  std::vector<std::string> paths;
  ~MadeFolders() {
    for (const std::string& path : paths) RemoveDirectoryA(path.c_str());
  }
};

// A run that ended early leaves its folders, and Wine gives a later run the
// same process id: the names that the next folders would take are taken.
TEST(TempDir, TakesAnotherNameWhereEarlierFoldersAreLeft) {
  MadeFolders left;
  std::string fresh;
  {
    const TempDir first;
    const std::size_t dash = first.path().rfind('-');
    const int count = std::stoi(first.path().substr(dash + 1));
    for (int next = count + 1; next <= count + 3; ++next) {
      left.paths.push_back(first.path().substr(0, dash + 1) + std::to_string(next));
      ASSERT_TRUE(CreateDirectoryA(left.paths.back().c_str(), nullptr)) << left.paths.back();
    }
    const TempDir second;
    fresh = second.path();
    for (const std::string& path : left.paths) EXPECT_NE(fresh, path);
    EXPECT_NE(GetFileAttributesA(fresh.c_str()), INVALID_FILE_ATTRIBUTES) << fresh;
  }
  EXPECT_EQ(GetFileAttributesA(fresh.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind: " << fresh;
  for (const std::string& path : left.paths) {
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "removed: " << path;
  }
}

}  // namespace
}  // namespace a2t::testing
