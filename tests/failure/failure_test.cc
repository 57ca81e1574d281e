#include "failure/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t {
namespace {

TEST(InOutErrorMessage, NamesTheKnownCodesAndNumbersTheRest) {
  const struct {
    std::int32_t code;
    const char* message;
  } cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {0, "I/O error 0"},
      {32, "I/O error 32"},
      {105, "I/O error 105"},
      {-11, "I/O error -11"},
      {INT32_MIN, "I/O error -2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(InOutErrorMessage(c.code), c.message) << c.code;
}

TEST(FailureKinds, EachHasItsNameItsBasesAndARaiseSite) {
  try {
    RaiseFOpenError("m");
  } catch (const EFileStreamError& e) {
    EXPECT_STREQ(e.KindName(), "EFOpenError");
    EXPECT_NE(dynamic_cast<const EStreamError*>(&e), nullptr);
    EXPECT_EQ(e.Message(), "m");
    EXPECT_NE(e.Address(), nullptr);
  }
  try {
    RaiseInOutError(5);
  } catch (const Exception& e) {
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    ASSERT_NE(io, nullptr);
    EXPECT_STREQ(e.KindName(), "EInOutError");
    EXPECT_EQ(io->ErrorCode(), 5);
    EXPECT_EQ(e.Message(), "File access denied");
  }
  try {
    RaiseRangeError();
  } catch (const EExternal& e) {
    EXPECT_STREQ(e.KindName(), "ERangeError");
    EXPECT_NE(dynamic_cast<const EIntError*>(&e), nullptr);
    EXPECT_EQ(e.Message(), "Range check error");
  }
  try {
    RaiseOutOfMemory();
  } catch (const EHeapException& e) {
    EXPECT_STREQ(e.KindName(), "EOutOfMemory");
    EXPECT_EQ(e.Message(), "Out of memory");
  }
}

TEST(FailureKinds, TheRaiseSiteIsTheCallersCode) {
  const void* first = nullptr;
  const void* second = nullptr;
  try {
    RaiseRangeError();
  } catch (const Exception& e) {
    first = e.Address();
  }
  try {
    RaiseRangeError();
  } catch (const Exception& e) {
    second = e.Address();
  }
  // Two raise sites in this function: two different addresses, both here.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace a2t
