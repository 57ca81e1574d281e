/*
 * Encodes records into the file's bytes and finds where a field begins by the same route. Fields
 * are written one at a time in enum order, up to a stopping field, behind the count and any whole
 * records before. An offset is the length of such a prefix, so it follows a change of layout
 * without a second table of sizes.
 */
#include "tools/table_bytes.h"

#include <cassert>

namespace a2t::tools {
namespace {

void AppendText(std::string& out, const std::string& text) { out += text; }
// Keeps the low eight bits, so a length must be at most 255; 256 would be stored as 0.
void AppendLength(std::string& out, std::size_t length) { out += static_cast<char>(length); }

// A switch without a default: a Field that is not written here does not
// compile.
void AppendField(std::string& out, const RecordSpec& r, Field field) {
  switch (field) {
    case Field::kFirstWord: return AppendU32(out, r.first_word);
    case Field::kId: return AppendU32(out, static_cast<std::uint32_t>(r.id));
    case Field::kType: return AppendU32(out, static_cast<std::uint32_t>(r.type));
    case Field::kCategory: return AppendU32(out, static_cast<std::uint32_t>(r.category));
    case Field::kCategory2Count: return AppendLength(out, r.category2.size());
    case Field::kCategory2:
      for (std::int32_t code : r.category2) AppendU32(out, static_cast<std::uint32_t>(code));
      return;
    case Field::kNameLen: return AppendLength(out, r.name.size());
    case Field::kName: return AppendText(out, r.name);
    case Field::kIconLen: return AppendLength(out, r.icon.size());
    case Field::kIcon: return AppendText(out, r.icon);
    case Field::kDescLen: return AppendLength(out, r.desc.size());
    case Field::kDesc: return AppendText(out, r.desc);
    case Field::kDescExtension:
      if (r.desc_extension) out += *r.desc_extension;
      return;
    case Field::kCmdBytes: {
      // Two bytes per unit, plus one if odd: five units give 10 or 11. A set cmd_bytes replaces
      // this sum whole, including the odd byte.
      const auto own = static_cast<std::uint32_t>(r.cmd.size() * 2 + (r.cmd_odd ? 1 : 0));
      return AppendU32(out, r.cmd_bytes.value_or(own));
    }
    case Field::kCmd:
      for (char16_t unit : r.cmd) AppendU16(out, unit);
      return;
    case Field::kEnd: return;
  }
}

// The record's fields before `stop`, in file order.
void AppendFields(std::string& out, const RecordSpec& r, Field stop) {
  // Relies on the enumerators running from 0 without gaps in file order. `stop` itself is not
  // written, so kFirstWord yields nothing and kEnd the full record.
  for (int f = 0; f < static_cast<int>(stop); ++f) AppendField(out, r, static_cast<Field>(f));
}

// The count, the records before `record` whole, and that record's fields
// before `stop`.
std::string FileUpTo(std::int32_t count, const std::vector<RecordSpec>& records, std::size_t record,
                     Field stop) {
  std::string out;
  AppendU32(out, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < record; ++i) AppendFields(out, records[i], Field::kEnd);
  // A `record` equal to the size means the whole file; the test keeps the index in range.
  if (record < records.size()) AppendFields(out, records[record], stop);
  return out;
}

}  // namespace

void AppendU32(std::string& out, std::uint32_t value) {
  // The cast keeps the low byte of each shift: 0x00010024 becomes 24 00 01 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

void AppendU16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value);
  out += static_cast<char>(value >> 8);
}

std::string EncodeRecord(const RecordSpec& r) {
  std::string out;
  AppendFields(out, r, Field::kEnd);
  return out;
}

std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records) {
  return FileUpTo(count, records, records.size(), Field::kEnd);
}

std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records, FieldAt end) {
  // The count stays as given, so the cut file can announce more records than it holds. An `end`
  // past the last byte leaves the file whole.
  return EncodeFile(count, records).substr(0, OffsetOf(records, end));
}

std::size_t OffsetOf(const std::vector<RecordSpec>& records, FieldAt at) {
  assert(at.record < records.size());
  // Any count takes four bytes, so 0 will do. For record 0 and kId this gives 8: the count, then
  // the first word.
  return FileUpTo(0, records, at.record, at.field).size() + at.into;
}

}  // namespace a2t::tools
