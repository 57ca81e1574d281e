// LoadFromFile: the binary action-name file, read front to back. Nothing in
// it is validated; every count and length is used as it stands.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "run/failure.h"
#include "table/action_table.h"
#include "table/input_buffer.h"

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

class RecordReader {
 public:
  RecordReader(InputBuffer& in, Arena& arena) : in_(in), arena_(arena) {}

  // Reads sizeof(Int) bytes (1 or 4) into value: a number that the input
  // cuts short takes the bytes that arrived as its low-order bytes and keeps
  // its other bytes. Take writes only the bytes that arrived, and the file's
  // byte order is the machine's, so they land straight in place.
  template <class Int>
  void ReadNumber(Int& value) {
    static_assert(sizeof(Int) <= 4);
    in_.Take(&value, sizeof(Int));
  }

  // Sizes the run to count values before reading any of them; what the input
  // never reaches stays zero.
  template <class T>
  void ReadRun(CountedRun<T>& run, std::size_t count, std::size_t capacity) {
    if (count == 0) return;
    run.data = static_cast<T*>(arena_.AllocateZeroed(capacity * sizeof(T), alignof(T)));
    run.size = static_cast<std::uint32_t>(count);
    in_.Take(run.data, count * sizeof(T));
  }

  void ReadEntry(TActionEntry& e) {
    ReadNumber(e.FirstWord);
    ReadNumber(e.Id);
    ReadNumber(e.ActionType);
    ReadNumber(e.Category);
    ReadNumber(e.Category2Count);
    ReadRun(e.Category2, e.Category2Count, e.Category2Count);
    ReadNumber(e.NameLen);
    ReadRun(e.Name, e.NameLen, e.NameLen);
    ReadNumber(e.IconLen);
    ReadRun(e.Icon, e.IconLen, e.IconLen);
    ReadNumber(e.DescLen);
    ReadDesc(e);
    ReadNumber(e.CmdBytes);
    ReadCmd(e);
  }

 private:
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

  InputBuffer& in_;
  Arena& arena_;
};

}  // namespace

void TActionNameFile::LoadFromFile(const char* file_name) {
  platform::OpenedInput opened = env_.OpenForReading(file_name);
  if (!opened.file) RaiseOpenFailure(env_, file_name, opened.failure_text);

  InputBuffer in(*opened.file);
  RecordReader reader(in, arena_);
  reader.ReadNumber(Count);

  // The list's size in bytes must be representable as a signed 32-bit number.
  if (Count < 0) RaiseRangeError();
  const std::uint64_t list_bytes = std::uint64_t(Count) * sizeof(TActionEntry);
  if (list_bytes > INT32_MAX) RaiseRangeError();
  if (Count == 0) return;
  Entries.data = static_cast<TActionEntry*>(arena_.AllocateZeroed(list_bytes, alignof(TActionEntry)));
  Entries.size = static_cast<std::uint32_t>(Count);

  // Past the end of the input every read delivers nothing, so the entries
  // after the one that the input ends in keep their all-zero state. The
  // entries' pages are committed a batch ahead of the reader: a count in the
  // millions in a short input commits one batch, not the whole list.
  constexpr std::uint32_t kBatch = kEntryBatchBytes / sizeof(TActionEntry);
  for (std::uint32_t first = 0; first < Entries.size && !in.Ended(); first += kBatch) {
    const std::span batch(Entries.data + first, std::min(kBatch, Entries.size - first));
    env_.WillWrite(batch.data(), batch.size_bytes());
    for (TActionEntry& entry : batch) {
      if (in.Ended()) break;
      reader.ReadEntry(entry);
    }
  }
}

}  // namespace a2t
