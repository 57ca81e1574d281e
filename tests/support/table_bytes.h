// Builds action-name files byte by byte, for tests and fuzzers. The layout
// is described in docs/file-format.md.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_TABLE_BYTES_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_TABLE_BYTES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace a2t::testing {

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
};

// Little-endian encoders.
void AppendU32(std::string& out, std::uint32_t value);
void AppendU16(std::string& out, std::uint16_t value);

// The bytes of one record. With cmd_odd, the byte that CmdBytes names past
// the command is not written: whatever follows the record stands for it.
std::string EncodeRecord(const RecordSpec& record);

// The count, then the records back to back.
std::string EncodeFile(std::int32_t count, const std::vector<RecordSpec>& records);

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_TABLE_BYTES_H_
