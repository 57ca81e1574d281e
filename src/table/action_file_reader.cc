// LoadFromFile: the binary action-name file, read front to back. Nothing in
// it is validated; every count and length is used as it stands.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "run/failure.h"
#include "table/action_table.h"
#include "table/input_buffer.h"
#include "util/copy_bytes.h"

namespace a2t {
namespace {

static_assert(std::endian::native == std::endian::little,
              "numbers and code units are copied as the file stores them, little-endian");

constexpr std::size_t kEntryBatchBytes = std::size_t{1} << 20;

// Trailing bytes 0x00-0x20 and full stops, which system texts end with, would
// double the report's own closing full stop.
std::string_view WithoutTrailingPunctuation(std::string_view text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.')) {
    text.remove_suffix(1);
  }
  return text;
}

[[noreturn]] void RaiseOpenFailure(platform::Env& env, const char* name,
                                   std::string_view system_text) {
  std::string message = "Cannot open file \"";
  message += env.FullPathName(name);
  message += "\". ";
  message += WithoutTrailingPunctuation(system_text);
  RaiseFOpenError(std::move(message));
}

// The record's fields, read in file order from a Source: the input buffer,
// or a record that the buffer holds whole. A Source's Take(dst, n) copies up
// to n bytes and returns how many, leaving the rest of dst as it was.
template <class Source>
class FieldReader {
 public:
  FieldReader(Source& in, Arena& arena) : in_(in), arena_(arena) {}

  // Reads sizeof(Int) bytes (1 or 4) over value and returns the result: a
  // number that the input cuts short takes the bytes that arrived as its
  // low-order bytes and keeps its other bytes. Take writes only the bytes
  // that arrived, and the file's byte order is the machine's, so they land
  // straight in place. By value, as an entry's fields may be unaligned.
  template <class Int>
  Int ReadNumber(Int value) {
    static_assert(sizeof(Int) <= 4);
    in_.Take(&value, sizeof(Int));
    return value;
  }

  void ReadEntry(TActionEntry& e) {
    e.FirstWord = ReadNumber(e.FirstWord);
    e.Id = ReadNumber(e.Id);
    e.ActionType = ReadNumber(e.ActionType);
    e.Category = ReadNumber(e.Category);
    e.Category2Count = ReadNumber(e.Category2Count);
    ReadRun(e.Category2, e.Category2Count, e.Category2Count);
    e.NameLen = ReadNumber(e.NameLen);
    ReadRun(e.Name, e.NameLen, e.NameLen);
    e.IconLen = ReadNumber(e.IconLen);
    ReadRun(e.Icon, e.IconLen, e.IconLen);
    e.DescLen = ReadNumber(e.DescLen);
    ReadDesc(e);
    e.CmdBytes = ReadNumber(e.CmdBytes);
    ReadCmd(e);
  }

 private:
  // Sizes the run to count values before reading any of them; what the input
  // never reaches stays zero.
  template <class T, class Size>
  void ReadRun(CountedRun<T, Size>& run, std::size_t count, std::size_t capacity) {
    if (count == 0) return;
    run.data = static_cast<T*>(arena_.AllocateZeroed(capacity * sizeof(T), alignof(T)));
    run.size = static_cast<Size>(count);
    in_.Take(run.data, count * sizeof(T));
  }

  // A description that begins with 0x01 takes one byte more from the file,
  // the extension byte, appended after the stored DescLen bytes.
  void ReadDesc(TActionEntry& e) {
    ReadRun(e.Desc, e.DescLen, std::size_t{e.DescLen} + 1);
    if (!e.Desc.empty() && e.Desc.data[0] == '\x01') {
      in_.Take(e.Desc.data + e.Desc.size, 1);
      ++e.Desc.size;
    }
  }

  // An odd CmdBytes leaves its last byte to the next record.
  void ReadCmd(TActionEntry& e) {
    const std::uint32_t units = e.CmdBytes / 2;
    if (units == 0) return;
    const std::size_t bytes = std::size_t{units} * 2;  // below 4 GiB: fits even 32 bits
    e.Cmd.data = static_cast<char16_t*>(arena_.AllocateZeroed(bytes, alignof(char16_t)));
    e.Cmd.size = units;
    const std::size_t got = in_.Take(e.Cmd.data, bytes);
    e.Cmd.filled = static_cast<std::uint32_t>((got + 1) / 2);
  }

  Source& in_;
  Arena& arena_;
};

// The length of the record that bytes begin with, or 0 when bytes do not
// hold all of it. An odd CmdBytes's last byte belongs to the next record.
std::size_t WholeRecordLength(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::size_t at = 4 * 4;  // FirstWord, Id, ActionType, Category
  if (at >= n) return 0;
  at += 1 + 4 * std::size_t{bytes[at]};  // Category2Count and the codes
  if (at >= n) return 0;
  at += 1 + std::size_t{bytes[at]};  // NameLen and Name
  if (at >= n) return 0;
  at += 1 + std::size_t{bytes[at]};  // IconLen and Icon
  if (at >= n) return 0;
  const std::size_t desc_len = bytes[at++];
  if (at + desc_len >= n) return 0;
  if (desc_len > 0 && bytes[at] == 0x01) ++at;  // the extension byte
  at += desc_len;
  if (at + 4 > n) return 0;
  std::uint32_t cmd_bytes;
  std::memcpy(&cmd_bytes, bytes.data() + at, 4);
  at += 4;
  const std::uint32_t cmd_units_bytes = cmd_bytes & ~std::uint32_t{1};
  // Compared with what is left, not added: a 32-bit size_t could wrap.
  return cmd_units_bytes <= n - at ? at + cmd_units_bytes : 0;
}

// A record that the input buffer holds whole: its length was measured, so
// its fields are taken without the buffer's bounds checks.
class WholeRecord {
 public:
  explicit WholeRecord(const std::uint8_t* bytes) : at_(bytes) {}
  std::size_t Take(void* dst, std::size_t n) {
    CopyBytes(dst, at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::uint8_t* at_;
};

// Most records lie in the buffer whole; one that a refill or the end of the
// input cuts is read through the buffer's checked takes.
void ReadEntry(InputBuffer& in, Arena& arena, TActionEntry& e) {
  const std::span<const std::uint8_t> buffered = in.Buffered();
  if (const std::size_t length = WholeRecordLength(buffered)) {
    WholeRecord record(buffered.data());
    FieldReader(record, arena).ReadEntry(e);
    in.Skip(length);
    return;
  }
  FieldReader(in, arena).ReadEntry(e);
}

}  // namespace

void TActionNameFile::LoadFromFile(const char* file_name) {
  platform::OpenedInput opened = env_.OpenForReading(file_name);
  if (!opened.file) RaiseOpenFailure(env_, file_name, opened.failure_text);

  InputBuffer in(*opened.file);
  Count = FieldReader(in, arena_).ReadNumber(Count);

  // The list's size in bytes must be representable as a signed 32-bit number.
  if (Count < 0) RaiseRangeError();
  const std::uint64_t list_bytes = std::uint64_t(Count) * sizeof(TActionEntry);
  if (list_bytes > INT32_MAX) RaiseRangeError();
  if (Count == 0) return;
  Entries.data =
      static_cast<TActionEntry*>(arena_.AllocateZeroed(list_bytes, alignof(TActionEntry)));
  Entries.size = static_cast<std::uint32_t>(Count);

  // Past the end of the input every read delivers nothing, so the entries
  // after the one that the input ends in keep their all-zero state. The
  // entries' pages are committed a batch at a time as the reader reaches
  // them: a count in the millions in a short input commits one batch, not
  // the whole list.
  constexpr std::uint32_t kBatch = kEntryBatchBytes / sizeof(TActionEntry);
  for (std::uint32_t first = 0; first < Entries.size && !in.Ended(); first += kBatch) {
    const std::span batch(Entries.data + first, std::min(kBatch, Entries.size - first));
    env_.WillWrite(batch.data(), batch.size_bytes());
    for (TActionEntry& entry : batch) {
      if (in.Ended()) break;
      ReadEntry(in, arena_, entry);
    }
  }
}

}  // namespace a2t
