#include "failure/failure.h"

#include <cstdlib>

namespace a2t {
namespace {

// A raised failure takes a few hundred bytes, its message included; the rest
// leaves room for what the runtime itself may need while it unwinds.
constexpr std::size_t kFailureReserveBytes = 16 * 1024;

void* g_failure_reserve = nullptr;  // null before the reservation and once given back

void ReleaseFailureReserve() {
  std::free(g_failure_reserve);
  g_failure_reserve = nullptr;
}

}  // namespace

bool ReserveMemoryForTheFailure() {
  if (g_failure_reserve == nullptr) g_failure_reserve = std::malloc(kFailureReserveBytes);
  return g_failure_reserve != nullptr;
}

EInOutError::EInOutError(IoCode code, const void* address)
    : Exception(InOutErrorMessage(code), address), code_(code) {}

std::string InOutErrorMessage(IoCode code) {
  switch (code) {
    case kIoFileNotFound: return "File not found";
    case kIoPathNotFound: return "Invalid filename";
    case kIoTooManyOpenFiles: return "Too many open files";
    case kIoAccessDenied: return "File access denied";
    case kIoReadBeyondEnd: return "Read beyond end of file";
    case kIoDiskFull: return "Disk full";
    case kIoInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

// Kept out of line so that the raise site lies in the caller, which the
// report shows as the failure address.
__attribute__((noinline)) void RaiseFOpenError(std::string message) {
  ReleaseFailureReserve();
  throw EFOpenError(std::move(message), A2T_RAISE_SITE());
}

__attribute__((noinline)) void RaiseInOutError(IoCode code) {
  ReleaseFailureReserve();
  throw EInOutError(code, A2T_RAISE_SITE());
}

__attribute__((noinline)) void RaiseOutOfMemory() {
  ReleaseFailureReserve();
  throw EOutOfMemory(A2T_RAISE_SITE());
}

__attribute__((noinline)) void RaiseRangeError() {
  ReleaseFailureReserve();
  throw ERangeError("Range check error", A2T_RAISE_SITE());
}

}  // namespace a2t
