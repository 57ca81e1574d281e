// Builds action-name files byte by byte: the bundled sample, synthetic
// tables, and the inputs of tests and fuzzers. The layout is described in
// docs/file-format.md.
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

// Little-endian encoders.
void AppendU32(std::string& out, std::uint32_t value);
void AppendU16(std::string& out, std::uint16_t value);

// The bytes of one record. With cmd_odd, the byte that CmdBytes names past
// the command is not written: whatever follows the record stands for it.
std::string EncodeRecord(const RecordSpec& record);

// The count, then the records back to back; of those bytes, the first
// cut_after, for a file that ends early.
std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records,
                       std::size_t cut_after = SIZE_MAX);

}  // namespace a2t::tools

#endif  // ACTIONNAME2TXT_TOOLS_TABLE_BYTES_H_
