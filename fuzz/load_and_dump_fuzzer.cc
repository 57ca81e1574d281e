// Any bytes as the input file, loaded and dumped into memory. Besides the
// sanitizers' checks, the dump must be exactly the lines of the table's
// entries, each spelled out here independently of the writer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "block_cache_env.h"
#include "dump/text_conversions.h"
#include "dump/text_dump.h"
#include "failure/failure.h"
#include "support/dump_lines.h"
#include "support/scripted_env.h"
#include "table/action_file_reader.h"
#include "table/action_table.h"
#include "tools/table_bytes.h"

namespace {

using a2t::TActionEntry;

bool Blank(unsigned value) { return value <= 0x20; }

template <class Unit>
std::basic_string<Unit> Trimmed(const Unit* data, std::size_t size) {
  using U = std::make_unsigned_t<Unit>;
  std::size_t first = 0, last = size;
  while (first < last && Blank(static_cast<U>(data[first]))) ++first;
  while (last > first && Blank(static_cast<U>(data[last - 1]))) --last;
  return std::basic_string<Unit>(data + first, last - first);
}

std::string Category(std::int32_t code) {
  static const char* const kLabels[] = {"[none]",   "[basic]", "[party]",
                                        "[social]", "[pet]",   "[summon]"};
  if (code >= 0 && code <= 5) return kLabels[code];
  return std::to_string(code);
}

std::string Category2(const a2t::CodeList& codes) {
  std::string text;
  for (std::int32_t code : codes) {
    if (!text.empty()) text += ',';
    text += code == -1 ? "riding" : code == -2 ? "common" : std::to_string(code);
  }
  return text;
}

// The part of a command past what the input filled must be zeros.
bool TailIsZero(const a2t::WideText& cmd) {
  static const char16_t kZeros[4096] = {};
  for (std::size_t at = cmd.filled; at < cmd.size; at += std::size(kZeros)) {
    const std::size_t n = std::min<std::size_t>(std::size(kZeros), cmd.size - at);
    if (std::memcmp(cmd.data + at, kZeros, n * sizeof(char16_t)) != 0) return false;
  }
  return true;
}

std::string ExpectedLine(const TActionEntry& e, a2t::platform::Env& env) {
  if (e.Cmd.filled > e.Cmd.size || !TailIsZero(e.Cmd)) std::abort();
  // Zeros are blanks, so the trimmed command lies within the filled part.
  const std::u16string cmd = Trimmed(e.Cmd.data, e.Cmd.filled);
  std::string converted;
  a2t::WideToAnsi(env, cmd, converted);
  return a2t::testing::DumpLine({.id = std::to_string(e.Id),
                                 .type = std::to_string(e.ActionType),
                                 .category = Category(e.Category),
                                 .category2 = Category2(e.Category2),
                                 .cmd = converted,
                                 .icon = Trimmed(e.Icon.data, e.Icon.size),
                                 .name = Trimmed(e.Name.data, e.Name.size),
                                 .desc = Trimmed(e.Desc.data, e.Desc.size)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every entry is a line of the dump: keep the tables small enough to dump.
  // A 2 KiB input (run.sh's -max_len) holds at most as many records as the
  // shortest record fills it with; entries past those are all zero, and a
  // few of them show as much as hundreds.
  static const std::size_t kMostRecords = 2048 / a2t::tools::EncodeRecord({}).size();
  std::int32_t count = 0;
  std::memcpy(&count, data, std::min(size, sizeof count));
  if (count > static_cast<std::int32_t>(kMostRecords) + 15) return -1;

  a2t::testing::ScriptedEnv scripted;
  scripted.input = std::string(reinterpret_cast<const char*>(data), size);
  scripted.max_allocation = 4 << 20;  // a small machine: larger lengths run out of memory
  a2t::fuzz::BlockCacheEnv env(scripted);
  a2t::TActionNameFile table(env);
  try {
    a2t::LoadFromFile(table, env, "actionname-e.dat");
  } catch (const a2t::ERangeError&) {
    if (count >= 0) std::abort();  // only a negative count is out of range here
    return 0;
  } catch (const a2t::EOutOfMemory&) {
    return 0;
  }
  if (table.Count < 0 || table.Entries.size != static_cast<std::uint32_t>(table.Count)) {
    std::abort();
  }
  a2t::SaveToTextFile(table, env, "actionname-e.txt");

  std::string expected;
  for (const TActionEntry& e : table.Entries) {
    const std::string line = ExpectedLine(e, env);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) std::abort();
    expected += line;
  }
  if (scripted.output != expected) std::abort();
  if (!scripted.output_closed) std::abort();
  for (std::size_t n : scripted.write_sizes) {
    if (n == 0 || n > 128) std::abort();
  }
  return 0;
}
