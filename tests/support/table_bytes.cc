/*
 * Turns record descriptions into the stored bytes by appending each field in file order to one
 * string, lowest byte first, so the order of the statements is the layout.
 */
#include "support/table_bytes.h"

namespace a2t::testing {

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
  // One byte holds the count, so the list must stay within 255 codes; the three texts below have
  // the same limit.
  out += static_cast<char>(r.category2.size());
  for (std::int32_t code : r.category2) AppendU32(out, static_cast<std::uint32_t>(code));
  for (const std::string* text : {&r.name, &r.icon, &r.desc}) {
    out += static_cast<char>(text->size());
    out += *text;
  }
  if (r.desc_extension) out += *r.desc_extension;
  AppendU32(out, static_cast<std::uint32_t>(r.cmd.size() * 2 + (r.cmd_odd ? 1 : 0)));
  for (char16_t unit : r.cmd) AppendU16(out, unit);
  return out;
}

// The count is written as given and may promise more records than follow.
std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records) {
  std::string out;
  AppendU32(out, static_cast<std::uint32_t>(count));
  for (const RecordSpec& r : records) out += EncodeRecord(r);
  return out;
}

}  // namespace a2t::testing
