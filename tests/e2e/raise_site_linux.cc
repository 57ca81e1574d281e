// The place of a report by binutils: nm for the symbol table, objdump for
// the code, readelf for where the file is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/raise_site.h"
#include "e2e/run_expectations.h"

namespace a2t::testing {
namespace {

// What a shell command writes on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// The address at which program's file has its first loadable segment, which
// the system loads at the module's base: a report's offset plus this is an
// address of the file's own symbol table (0 in a position-independent one).
std::uint64_t LoadBase(const std::string& program) {
  std::istringstream lines(CommandOutput("readelf -lW '" + program + "'"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string type, offset;
    std::uint64_t address = 0;
    if (fields >> type >> offset >> std::hex >> address && type == "LOAD") return address;
  }
  return 0;
}

// A function of a program's symbol table: [start, start + size).
struct Function {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::string name;
};

// The function that holds the byte at address, by the symbol table (nm).
std::optional<Function> FunctionHolding(const std::string& program, std::uint64_t address) {
  std::istringstream lines(CommandOutput("nm -S -C --defined-only '" + program + "'"));
  for (std::string line; std::getline(lines, line);) {
    // "start size type name"; symbols without a size have no second column.
    std::istringstream fields(line);
    std::string start, size, type;
    if (!(fields >> start >> size >> type) || size.size() == 1 || type.size() != 1) continue;
    if (std::string("tTwW").find(type[0]) == std::string::npos) continue;
    Function f{std::stoull(start, nullptr, 16), std::stoull(size, nullptr, 16), ""};
    std::getline(fields >> std::ws, f.name);
    if (f.start <= address && address < f.start + f.size) return f;
  }
  return std::nullopt;
}

// The instruction of f that holds the byte at address, as objdump lists it,
// and whether that byte is its last.
struct Instruction {
  std::string text;
  bool ends_there = false;
};

Instruction InstructionHolding(const std::string& program, const Function& f,
                               std::uint64_t address) {
  std::ostringstream command;
  command << std::hex << "objdump -d -C --no-show-raw-insn --start-address=0x" << f.start
          << " --stop-address=0x" << f.start + f.size << " '" << program << "'";
  std::istringstream lines(CommandOutput(command.str()));
  Instruction held;
  std::uint64_t next = f.start + f.size;
  for (std::string line; std::getline(lines, line);) {
    // "    78cd:\tcall   56ef <a2t::RaiseOutOfMemory()>"
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const std::uint64_t at = std::stoull(line.substr(0, colon), nullptr, 16);
    if (at > address) {
      next = at;
      break;
    }
    held.text = line.substr(colon + 2);
  }
  held.ends_there = !held.text.empty() && next == address + 1;
  return held;
}

}  // namespace

bool CanReadSymbols(const std::string&) {
  return CommandOutput("for t in nm objdump readelf; do command -v $t; done | wc -l") == "3\n";
}

// The symbol table gives a function that holds the place, and in that
// function's code the byte ends a call of the raiser.
void ExpectRaisedBy(const RunResult& r, const std::string& program, const std::string& raiser) {
  const std::uint64_t address = LoadBase(program) + ReportedOffset(r);
  const std::optional<Function> f = FunctionHolding(program, address);
  ASSERT_TRUE(f) << "no function of the symbol table holds the place\n" << r.err;
  const Instruction call = InstructionHolding(program, *f, address);
  EXPECT_TRUE(call.ends_there) << "the place ends no instruction of " << f->name << "\n" << r.err;
  EXPECT_EQ(call.text.rfind("call", 0), 0u) << call.text << " in " << f->name << "\n" << r.err;
  EXPECT_NE(call.text.find("<a2t::" + raiser + "("), std::string::npos) << call.text;
}

}  // namespace a2t::testing
