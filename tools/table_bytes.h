// Builds action-name files byte by byte: the bundled sample, synthetic
// tables, and the inputs of tests and fuzzers; and says where each field of
// a record lies in them, for inputs that end or fail at a field. The layout
// is described in docs/file-format.md.
#ifndef ACTIONNAME2TXT_TOOLS_TABLE_BYTES_H_
#define ACTIONNAME2TXT_TOOLS_TABLE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace a2t::tools {

// One record as the file stores it.
struct RecordSpec {
  std::uint32_t first_word = 0;
  std::int32_t id = 0;
  std::int32_t type = 0;
  std::int32_t category = 0;
  std::vector<std::int32_t> category2;
  std::string name;
  std::string icon;
  std::string desc;  // the DescLen stored bytes
  std::optional<char>
      desc_extension;  // written after desc; belongs there when desc starts with 0x01
  std::u16string cmd;
  bool cmd_odd = false;  // CmdBytes one more than the command's bytes
  // CmdBytes as stored, where it is not the command's own count (a length
  // that the file never reaches, say); cmd's units are written all the same.
  std::optional<std::uint32_t> cmd_bytes;
};

// The fields of a record, in the order in which the file stores them, each
// count or length before what it counts. A field that a record lacks (the
// extension byte, most often) takes no bytes and begins where the next one
// does. kEnd is the byte after the record.
enum class Field {
  kFirstWord,
  kId,
  kType,
  kCategory,
  kCategory2Count,
  kCategory2,
  kNameLen,
  kName,
  kIconLen,
  kIcon,
  kDescLen,
  kDesc,
  kDescExtension,
  kCmdBytes,
  kCmd,
  kEnd,
};

// A place in an encoded file: `into` bytes past the start of a field of one
// of its records.
struct FieldAt {
  std::size_t record = 0;
  Field field = Field::kFirstWord;
  std::size_t into = 0;
};

// Little-endian encoders.
void AppendU32(std::string& out, std::uint32_t value);
void AppendU16(std::string& out, std::uint16_t value);

// The bytes of one record. With cmd_odd, the byte that CmdBytes names past
// the command is not written: whatever follows the record stands for it.
std::string EncodeRecord(const RecordSpec& record);

// The count, then the records back to back.
std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records);

// The same bytes up to `end`, for a file that ends there.
std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records, FieldAt end);

// Where `at` lies in the bytes of a file of these records, whatever its
// count. Expects at.record < records.size().
std::size_t OffsetOf(const std::vector<RecordSpec>& records, FieldAt at);

}  // namespace a2t::tools

#endif  // ACTIONNAME2TXT_TOOLS_TABLE_BYTES_H_
