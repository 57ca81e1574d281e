// The failure kinds that end a run. A failure is raised where it is found and
// caught only by the run's outermost handler, which reports it; nothing else
// in the program catches, retries or cleans up after one.
#ifndef ACTIONNAME2TXT_FAILURE_FAILURE_H_
#define ACTIONNAME2TXT_FAILURE_FAILURE_H_

#include <new>
#include <string>
#include <utility>

#include "util/io_code.h"

namespace a2t {

// Only EFOpenError, EInOutError, EOutOfMemory and ERangeError are raised.
// The kinds between them and Exception are kept though never raised: the
// report names a failure by its kind, and a kind is known by its place in
// this hierarchy, which is the one that a caller matches on (a catch of
// EFileStreamError takes EFOpenError, one of EIntError takes ERangeError).
class Exception {
 public:
  Exception(std::string message, const void* address)
      : message_(std::move(message)), address_(address) {}
  virtual ~Exception() = default;

  // The name that the report prints for the kind.
  virtual const char* KindName() const { return "Exception"; }
  const std::string& Message() const { return message_; }
  // The code address from which the failure was raised.
  const void* Address() const { return address_; }

 private:
  std::string message_;
  const void* address_;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  const char* KindName() const override { return "EStreamError"; }
};

class EFileStreamError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  const char* KindName() const override { return "EFileStreamError"; }
};

class EFOpenError : public EFileStreamError {
 public:
  using EFileStreamError::EFileStreamError;
  const char* KindName() const override { return "EFOpenError"; }
};

class EInOutError : public Exception {
 public:
  EInOutError(IoCode code, const void* address);
  const char* KindName() const override { return "EInOutError"; }
  IoCode ErrorCode() const { return code_; }

 private:
  IoCode code_;
};

class EHeapException : public Exception {
 public:
  using Exception::Exception;
  const char* KindName() const override { return "EHeapException"; }
};

// Also a std::bad_alloc, so that it may leave a new-handler as the language
// requires. Its message fits the string's inline storage: raising it needs no
// memory beyond the exception runtime's own emergency reserve.
class EOutOfMemory : public EHeapException, public std::bad_alloc {
 public:
  explicit EOutOfMemory(const void* address) : EHeapException("Out of memory", address) {}
  const char* KindName() const override { return "EOutOfMemory"; }
};

class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* KindName() const override { return "EExternal"; }
};

class EIntError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* KindName() const override { return "EIntError"; }
};

class ERangeError : public EIntError {
 public:
  using EIntError::EIntError;
  const char* KindName() const override { return "ERangeError"; }
};

// The message of an EInOutError with the given code.
std::string InOutErrorMessage(IoCode code);

// Holds back a little memory for raising the failure that ends the run: a
// raised failure is an object that needs memory of its own, and running out
// of memory must still be reported. Called before anything else is
// allocated; false when not even that memory can be had. Each Raise below
// gives it back just before it raises.
bool ReserveMemoryForTheFailure();

// The failure address of a raise, for use in a function that is never
// inlined: the last byte of the instruction that called it. The return
// address will not do: after a call that never returns, the compiler may end
// the caller with the call, and the return address then lies past the
// caller's last byte, in whatever follows it.
#define A2T_RAISE_SITE() (static_cast<const char*>(__builtin_return_address(0)) - 1)

// Each raises its kind, with the call to it (A2T_RAISE_SITE) as the failure
// address.
[[noreturn]] void RaiseFOpenError(std::string message);
[[noreturn]] void RaiseInOutError(IoCode code);
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseRangeError();

}  // namespace a2t

#endif  // ACTIONNAME2TXT_FAILURE_FAILURE_H_
