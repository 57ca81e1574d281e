// What the program runner does alike on every system.
#include "support/program_runner.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace a2t::testing {

// Binary mode keeps CR LF as it is. An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps, as writing to a stream that failed to open fails too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace a2t::testing
