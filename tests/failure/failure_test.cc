/*
 * Checks the texts given to I/O codes and the exceptions thrown by the Raise functions. Each raise
 * is caught as the common Exception and then asked for its kind, bases, message and address, so
 * the tests see what a general handler would see. The last test compares the addresses of two
 * raises.
 */
#include "failure/failure.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace a2t {
namespace {

// The codes without a text of their own include 0, neighbours of known ones, and negatives.
// INT32_MIN shows that the number is printed in full even where negating it would overflow.
TEST(InOutErrorMessage, NamesTheKnownCodesAndNumbersTheRest) {
  const struct {
    IoCode code;
    const char* message;
  } cases[] = {
      // Numbers, not names: the table reads the Windows numbering.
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

// Makes each base class a plain function of one type, so that unrelated bases such as
// std::bad_alloc fit in one list. The pointer form of dynamic_cast gives null on a mismatch
// instead of throwing.
template <class Base>
bool IsA(const Exception& e) {
  return dynamic_cast<const Base*>(&e) != nullptr;
}

TEST(FailureKinds, EachHasItsNameItsBasesAndARaiseSite) {
  const struct {
    void (*raise)();
    const char* kind;
    std::vector<bool (*)(const Exception&)> bases;
    const char* message;
  } cases[] = {
      {[] { RaiseFOpenError("m"); },
       "EFOpenError",
       {IsA<EFileStreamError>, IsA<EStreamError>},
       "m"},
      {[] { RaiseInOutError(kIoAccessDenied); }, "EInOutError", {}, "File access denied"},
      {[] { RaiseRangeError(); },
       "ERangeError",
       {IsA<EIntError>, IsA<EExternal>},
       "Range check error"},
      {[] { RaiseOutOfMemory(); },
       "EOutOfMemory",
       {IsA<EHeapException>, IsA<std::bad_alloc>},
       "Out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    try {
      c.raise();
      // Reached only if the call returns normally; the loop then goes on to the next kind.
      ADD_FAILURE() << "no failure was raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.KindName(), c.kind);
      for (const auto is_a : c.bases) EXPECT_TRUE(is_a(e));
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_NE(e.Address(), nullptr);
    }
  }
  try {
    RaiseInOutError(kIoAccessDenied);
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), kIoAccessDenied);
  }
}

// Both raises call the same function, so an address taken inside RaiseRangeError would come out
// equal twice. Only an address in the caller tells them apart.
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
