// The report of a failure that ended the run: two lines and an empty line on
// standard error, composed and written without asking for memory, since the
// failure may be that memory ran out.
#ifndef ACTIONNAME2TXT_RUN_FAILURE_REPORT_H_
#define ACTIONNAME2TXT_RUN_FAILURE_REPORT_H_

#include <cstddef>
#include <string_view>

#include "platform/env.h"

namespace a2t {

struct FailureFacts {
  const char* kind_name;
  std::string_view message;
  const void* address;
};

struct ReportText {
  static constexpr std::size_t kMaxChars = 1023;
  char text[kMaxChars + 1];  // zero-terminated
  std::size_t size;
};

// "Exception <kind> in module <module> at <offset>." CR LF
// "<message><full stop unless it ends in one>" CR LF, cut at 1,023 chars.
// The message counts up to its first zero byte; the offset is printed as
// eight upper-case hexadecimal digits.
ReportText FailureReportText(const FailureFacts& failure, const platform::CodeLocation& where);

// Writes the report, then CR LF, to standard error in the OEM code page and
// returns the exit status that follows a failure, 1. Results of the writes
// are ignored: with no standard error the status is still 1.
int ReportUnhandledFailure(platform::Env& env, const FailureFacts& failure);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_RUN_FAILURE_REPORT_H_
