// The place of a report by the program's own file: the COFF symbol table
// that MinGW leaves in an unstripped program, and the bytes of its code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e/raise_site.h"
#include "e2e/run_expectations.h"

namespace a2t::testing {
namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);  // the file and the machine are little-endian
  return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// What the checks need of a program file (PE): where its sections' bytes
// lie, and its functions by their addresses relative to the image base.
class Image {
 public:
  explicit Image(const std::string& path) : bytes_(ReadWholeFile(path).value_or("")) {
    if (bytes_.size() < 0x40) return;
    const std::size_t header = U32(bytes_, 0x3C) + 4;  // the file header, past "PE\0\0"
    ReadSections(header);
    ReadFunctions(header);
  }

  const std::map<std::uint64_t, std::string>& Functions() const { return functions_; }

  // The n bytes at address, or none where the file holds fewer there.
  std::string BytesAt(std::uint64_t address, std::size_t n) const {
    for (const Section& s : sections_) {
      if (address >= s.address && address + n <= s.address + s.file_size) {
        return bytes_.substr(s.file_position + (address - s.address), n);
      }
    }
    return "";
  }

 private:
  // The section table follows the optional header.
  void ReadSections(std::size_t header) {
    const unsigned count = U16(bytes_, header + 2);
    std::size_t section = header + 20 + U16(bytes_, header + 16);
    for (unsigned i = 0; i < count; ++i, section += 40) {
      sections_.push_back(
          {U32(bytes_, section + 12), U32(bytes_, section + 16), U32(bytes_, section + 20)});
    }
  }

  // Symbols of 18 bytes, each followed by its auxiliary records; the string
  // table of the long names follows the last.
  void ReadFunctions(std::size_t header) {
    const std::size_t symbols = U32(bytes_, header + 8);
    const std::size_t count = U32(bytes_, header + 12);
    const std::size_t strings = symbols + 18 * count;
    constexpr std::uint16_t kFunction = 0x20;
    for (std::size_t i = 0; symbols != 0 && i < count;
         i += 1 + static_cast<unsigned char>(bytes_[symbols + 18 * i + 17])) {
      const std::size_t symbol = symbols + 18 * i;
      const auto section = static_cast<std::int16_t>(U16(bytes_, symbol + 12));
      if (U16(bytes_, symbol + 14) != kFunction || section < 1 ||
          section > static_cast<int>(sections_.size())) {
        continue;
      }
      const char* short_name = bytes_.data() + symbol;
      const std::string name = U32(bytes_, symbol) == 0
                                   ? std::string(bytes_.c_str() + strings + U32(bytes_, symbol + 4))
                                   : std::string(short_name, strnlen(short_name, 8));
      functions_[sections_[section - 1].address + U32(bytes_, symbol + 8)] = name;
    }
  }

  struct Section {
    std::uint64_t address;
    std::uint64_t file_size;
    std::uint64_t file_position;
  };

  std::string bytes_;
  std::vector<Section> sections_;
  std::map<std::uint64_t, std::string> functions_;
};

}  // namespace

bool CanReadSymbols(const std::string& program) { return !Image(program).Functions().empty(); }

// The function that holds the place is the last one that begins at or
// before it; the place is the last byte of a direct call (E8 and a 32-bit
// displacement from the call's end) whose target is the raiser, named as
// the compiler mangles a2t's functions.
void ExpectRaisedBy(const RunResult& r, const std::string& program, const std::string& raiser) {
  const Image image(program);
  const std::uint64_t place = ReportedOffset(r);
  const auto after = image.Functions().upper_bound(place);
  ASSERT_NE(after, image.Functions().begin()) << "no function holds the place\n" << r.err;
  const std::string& holder = std::prev(after)->second;
  const std::string call = image.BytesAt(place - 4, 5);
  ASSERT_EQ(call.size(), 5u) << "the place lies in no section\n" << r.err;
  EXPECT_EQ(static_cast<unsigned char>(call[0]), 0xE8)
      << "the place ends no call in " << holder << "\n"
      << r.err;
  const auto displacement = static_cast<std::int32_t>(U32(call, 1));
  const auto target =
      image.Functions().find(place + 1 + static_cast<std::uint64_t>(std::int64_t{displacement}));
  ASSERT_NE(target, image.Functions().end()) << "the call in " << holder << " goes to no function";
  const std::string mangled = "N3a2t" + std::to_string(raiser.size()) + raiser + "E";
  EXPECT_NE(target->second.find(mangled), std::string::npos)
      << "the call in " << holder << " goes to " << target->second;
}

}  // namespace a2t::testing
