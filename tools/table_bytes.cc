#include "tools/table_bytes.h"

namespace a2t::tools {

void AppendU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

void AppendU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value);
  out += static_cast<char>(value >> 8);
}

std::string EncodeRecord(const RecordSpec& r) {
  std::string out;
  AppendU32(out, r.first_word);
  AppendU32(out, static_cast<std::uint32_t>(r.id));
  AppendU32(out, static_cast<std::uint32_t>(r.type));
  AppendU32(out, static_cast<std::uint32_t>(r.category));
  out += static_cast<char>(r.category2.size());
  for (std::int32_t code : r.category2) AppendU32(out, static_cast<std::uint32_t>(code));
  for (const std::string* text : {&r.name, &r.icon, &r.desc}) {
    out += static_cast<char>(text->size());
    out += *text;
  }
  if (r.desc_extension) out += *r.desc_extension;
  const std::uint32_t own = static_cast<std::uint32_t>(r.cmd.size() * 2 + (r.cmd_odd ? 1 : 0));
  AppendU32(out, r.cmd_bytes.value_or(own));
  for (char16_t unit : r.cmd) AppendU16(out, unit);
  return out;
}

std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records,
                       std::size_t cut_after) {
  std::string out;
  AppendU32(out, static_cast<std::uint32_t>(count));
  for (const RecordSpec& r : records) out += EncodeRecord(r);
  if (cut_after < out.size()) out.resize(cut_after);
  return out;
}

}  // namespace a2t::tools
