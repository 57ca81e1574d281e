/*
 * Composes a failure's report in a fixed buffer and writes it out through Env.
 * ReportUnhandledFailure locates the failure address, FailureReportText fills the buffer by way of
 * BoundedText, and the finished text is converted in place before it is written.
 */
#include "run/failure_report.h"

#include <cstdint>
#include <cstring>

namespace a2t {
namespace {

// Appends to a ReportText, dropping whatever goes past its last character.
class BoundedText {
 public:
  explicit BoundedText(ReportText& out) : out_(out) { out_.size = 0; }

  void Append(std::string_view s) {
    // Cannot wrap: size starts at 0 and grows by at most the room left, which also keeps a place
    // for Finish's zero.
    const std::size_t room = ReportText::kMaxChars - out_.size;
    const std::size_t n = s.size() < room ? s.size() : room;
    std::memcpy(out_.text + out_.size, s.data(), n);
    out_.size += n;
  }

  void AppendHex8(std::uintptr_t value) {
    char digits[8];
    // Filled from the right, so 0x1A2B gives "00001A2B"; bits above the low 32 are dropped.
    for (int i = 7; i >= 0; --i) {
      digits[i] = "0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    }
    Append({digits, sizeof digits});
  }

  void Finish() { out_.text[out_.size] = '\0'; }

 private:
  ReportText& out_;
};

std::string_view UpToFirstZero(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

ReportText FailureReportText(const FailureFacts& failure, const platform::CodeLocation& where) {
  ReportText report;
  BoundedText out(report);
  const std::string_view message = UpToFirstZero(failure.message);
  out.Append("Exception ");
  out.Append(failure.kind_name);
  out.Append(" in module ");
  out.Append(where.module_name);
  out.Append(" at ");
  out.AppendHex8(where.offset);
  out.Append(".\r\n");
  out.Append(message);
  if (!message.empty() && message.back() != '.') out.Append(".");
  out.Append("\r\n");
  out.Finish();
  return report;
}

int ReportUnhandledFailure(platform::Env& env, const FailureFacts& failure) {
  ReportText report = FailureReportText(failure, env.LocateCode(failure.address));
  env.ConvertToOem(report.text);
  // The length is measured afresh, as report.size dates from before the conversion.
  env.WriteStandardError(report.text, std::strlen(report.text));
  env.WriteStandardError("\r\n", 2);
  return 1;
}

}  // namespace a2t
