// The converter's two files and the inputs that the end-to-end tests share.
#ifndef ACTIONNAME2TXT_TESTS_E2E_CONVERTER_FILES_H_
#define ACTIONNAME2TXT_TESTS_E2E_CONVERTER_FILES_H_

#include <string>
#include <utility>
#include <vector>

#include "support/dump_lines.h"
#include "support/program_runner.h"
#include "tools/table_bytes.h"

namespace a2t::testing {

inline constexpr char kInput[] = "actionname-e.dat";
inline constexpr char kOutput[] = "actionname-e.txt";

// n ride records and the dump they give.
inline std::pair<std::string, std::string> Rides(int n) {
  std::vector<tools::RecordSpec> records;
  std::string dump;
  for (int i = 0; i < n; ++i) {
    records.push_back(RideRecord(i));
    dump += RideLine(i);
  }
  return {tools::EncodeFile(n, records), dump};
}

// The dump line of an action that has only a command.
inline std::string CommandLine(const std::string& cmd) { return DumpLine({.cmd = cmd}); }

// The bundled sample and its dump.
inline std::string SampleInput() {
  return ReadWholeFile(A2T_SOURCE_DIR "/examples/actionname-e.dat").value();
}
inline std::string SampleDump() {
  return ReadWholeFile(A2T_SOURCE_DIR "/examples/actionname-e.txt").value();
}

// The report's message when the input in dir cannot be opened.
inline std::string OpenFailureMessage(const TempDir& dir, SystemError why) {
  return "Cannot open file \"" + SystemFullPath(dir.File(kInput)) + "\". " + SystemErrorText(why) +
         ".";
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_CONVERTER_FILES_H_
