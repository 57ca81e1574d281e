// A table built from the fuzzer's bytes, written in the file format by the
// format's encoder in tools/ and loaded back: every field, count and length
// must come back as built, the description's extension byte and odd command
// lengths included.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "block_cache_env.h"
#include "support/scripted_env.h"
#include "table/action_file_reader.h"
#include "table/action_table.h"
#include "tools/table_bytes.h"

namespace {

using a2t::tools::RecordSpec;

RecordSpec MakeRecord(FuzzedDataProvider& in) {
  RecordSpec r;
  r.first_word = in.ConsumeIntegral<std::uint32_t>();
  r.id = in.ConsumeIntegral<std::int32_t>();
  r.type = in.ConsumeIntegral<std::int32_t>();
  r.category = in.ConsumeIntegral<std::int32_t>();
  r.category2.resize(in.ConsumeIntegralInRange<std::size_t>(0, 255));
  for (std::int32_t& code : r.category2) code = in.ConsumeIntegral<std::int32_t>();
  r.name = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 255));
  r.icon = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 255));
  r.desc = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 255));
  if (in.ConsumeBool() && !r.desc.empty()) r.desc[0] = '\x01';
  if (!r.desc.empty() && r.desc[0] == '\x01') r.desc_extension = in.ConsumeIntegral<char>();
  r.cmd.resize(in.ConsumeIntegralInRange<std::size_t>(0, 600));
  for (char16_t& unit : r.cmd) unit = in.ConsumeIntegral<char16_t>();
  // The byte that an odd length names past the command is the next record's
  // first byte, or past the end of the file.
  r.cmd_odd = in.ConsumeBool();
  return r;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T, class Size, class U>
void CheckRun(const a2t::CountedRun<T, Size>& run, const U& expected) {
  Check(run.size == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) Check(run.data[i] == expected[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t extra = in.ConsumeIntegralInRange<std::size_t>(0, 3);
  std::vector<RecordSpec> records(in.ConsumeIntegralInRange<std::size_t>(0, 20));
  for (RecordSpec& r : records) r = MakeRecord(in);
  const auto count = static_cast<std::int32_t>(records.size() + extra);

  a2t::testing::ScriptedEnv scripted;
  scripted.input = a2t::tools::EncodeFile(count, records);
  a2t::fuzz::BlockCacheEnv env(scripted);
  a2t::TActionNameFile table(env);
  a2t::LoadFromFile(table, env, "actionname-e.dat");

  Check(table.Count == count && table.Entries.size == static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < table.Entries.size; ++i) {
    const a2t::TActionEntry& e = table.Entries.data[i];
    const RecordSpec r = i < records.size() ? records[i] : RecordSpec{};
    Check(e.FirstWord == r.first_word && e.Id == r.id && e.ActionType == r.type &&
          e.Category == r.category);
    Check(e.Category2Count == r.category2.size());
    CheckRun(e.Category2, r.category2);
    Check(e.NameLen == r.name.size() && e.IconLen == r.icon.size() && e.DescLen == r.desc.size());
    CheckRun(e.Name, r.name);
    CheckRun(e.Icon, r.icon);
    std::string desc = r.desc;
    if (r.desc_extension) desc += *r.desc_extension;
    CheckRun(e.Desc, desc);
    Check(e.CmdBytes == r.cmd.size() * 2 + (r.cmd_odd ? 1 : 0));
    Check(e.Cmd.size == r.cmd.size() && e.Cmd.filled == r.cmd.size());
    for (std::size_t u = 0; u < r.cmd.size(); ++u) Check(e.Cmd.data[u] == r.cmd[u]);
  }
  return 0;
}
