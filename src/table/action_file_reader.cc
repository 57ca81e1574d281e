// LoadFromFile: the binary action-name file, read front to back. Nothing in
// it is validated; every count and length is used as it stands.
#include "table/action_file_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "failure/failure.h"
#include "table/input_buffer.h"
#include "util/copy_bytes.h"

namespace a2t {
namespace {

static_assert(std::endian::native == std::endian::little,
              "numbers and code units are copied as the file stores them, little-endian");

constexpr std::size_t kEntryBatchBytes = std::size_t{1} << 20;

// A description that begins with this byte has one more byte after it.
constexpr char kDescriptionExtends = '\x01';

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

// The file's bytes through the input buffer's takes, each of which tests for
// the buffer's end and raises EInOutError where a read fails.
class CheckedBytes {
 public:
  explicit CheckedBytes(InputBuffer& in) : in_(in) {}
  std::size_t Take(void* dst, std::size_t n) { return in_.Take(dst, n); }
  template <class Int>
  void TakeNumber(Int& value) {
    in_.Take(&value, sizeof value);
  }

 private:
  InputBuffer& in_;
};

// Bytes that the input buffer holds, as many as the takes will ask for: no
// take can run past them.
class HeldBytes {
 public:
  explicit HeldBytes(const std::uint8_t* at) : at_(at) {}
  std::size_t Taken(const std::uint8_t* from) const { return static_cast<std::size_t>(at_ - from); }
  std::size_t Take(void* dst, std::size_t n) {
    CopyBytes(dst, at_, n);
    at_ += n;
    return n;
  }
  // A copy of a known size, which the compiler makes one move.
  template <class Int>
  void TakeNumber(Int& value) {
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
  }

 private:
  const std::uint8_t* at_;  // the next byte to take
};

// Fills an entry from a source of the file's bytes, whose Take(dst, n)
// copies up to n bytes and returns how many, leaving the rest of dst as it
// was, and whose TakeNumber(value) takes sizeof value bytes so.
template <class Bytes>
class FieldReader {
 public:
  FieldReader(Bytes in, Arena& arena) : in_(in), arena_(arena) {}

  // A number that the input cuts short takes the bytes that arrived as its
  // low-order bytes and keeps its other bytes: Take writes only the bytes
  // that arrived, and the file's byte order is the machine's.
  template <class Int>
  Int Number(Int value) {
    static_assert(sizeof(Int) <= 4);
    in_.TakeNumber(value);
    return value;
  }

  template <class T, class Size>
  void Counted(std::uint8_t& count, CountedRun<T, Size>& run) {
    count = Number(count);
    ReadRun(run, count, count);
  }

  void Description(std::uint8_t& length, AnsiText& desc) {
    length = Number(length);
    ReadRun(desc, length, std::size_t{length} + 1);
    if (!desc.empty() && desc.data[0] == kDescriptionExtends) {
      in_.Take(desc.data + desc.size, 1);
      ++desc.size;
    }
  }

  void Command(std::uint32_t cmd_bytes, WideText& cmd) {
    const std::uint32_t units = cmd_bytes / 2;
    if (units == 0) return;
    const std::size_t bytes = std::size_t{units} * 2;  // below 4 GiB: fits even 32 bits
    cmd.data = static_cast<char16_t*>(arena_.AllocateZeroed(bytes, alignof(char16_t)));
    cmd.size = units;
    const std::size_t got = in_.Take(cmd.data, bytes);
    cmd.filled = static_cast<std::uint32_t>((got + 1) / 2);
  }

  const Bytes& Source() const { return in_; }

 private:
  // Sizes the run for capacity values and count of them before reading any;
  // what the input never reaches stays zero.
  template <class T, class Size>
  void ReadRun(CountedRun<T, Size>& run, std::size_t count, std::size_t capacity) {
    if (count == 0) return;
    run.data = static_cast<T*>(arena_.AllocateZeroed(capacity * sizeof(T), alignof(T)));
    run.size = static_cast<Size>(count);
    in_.Take(run.data, count * sizeof(T));
  }

  Bytes in_;
  Arena& arena_;
};

// A record, in file order: four 32-bit numbers; the secondary codes, the
// name, the icon and the description, each after its one-byte count; the
// description's extension byte, where it begins with 0x01; the command after
// its 32-bit byte count, of which an odd last byte belongs to the next record.
// Numbers go by value, as an entry's fields may be unaligned. The layout is
// described for people in docs/file-format.md. The head is all but the
// command's code units, and takes at most kLongestHeadBytes.
template <class Bytes>
void ReadRecordHead(FieldReader<Bytes>& reader, TActionEntry& e) {
  e.FirstWord = reader.Number(e.FirstWord);
  e.Id = reader.Number(e.Id);
  e.ActionType = reader.Number(e.ActionType);
  e.Category = reader.Number(e.Category);
  reader.Counted(e.Category2Count, e.Category2);
  reader.Counted(e.NameLen, e.Name);
  reader.Counted(e.IconLen, e.Icon);
  reader.Description(e.DescLen, e.Desc);
  e.CmdBytes = reader.Number(e.CmdBytes);
}
// Four numbers; 255 codes, 255 bytes of name and of icon, 255 of description
// and its extension byte, each after its count; the command's byte count.
constexpr std::size_t kLongestHeadBytes =
    4 * 4 + (1 + 255 * 4) + (1 + 255) + (1 + 255) + (1 + 255 + 1) + 4;

// Most records' heads lie whole in the input buffer and are read straight
// from it, with no test for the end of the input at each field; near the end
// of a bufferful, and of an input that ends early, a head goes field by field
// through the buffer's checked takes. The command always does: it may be
// longer than the buffer.
void ReadRecord(InputBuffer& in, FieldReader<CheckedBytes>& checked, Arena& arena,
                TActionEntry& e) {
  const std::span<const std::uint8_t> buffered = in.Buffered();
  if (buffered.size() >= kLongestHeadBytes) {
    FieldReader<HeldBytes> held(HeldBytes(buffered.data()), arena);
    ReadRecordHead(held, e);
    in.Skip(held.Source().Taken(buffered.data()));
  } else {
    ReadRecordHead(checked, e);
  }
  checked.Command(e.CmdBytes, e.Cmd);
}

}  // namespace

void LoadFromFile(TActionNameFile& table, platform::Env& env, const char* file_name) {
  platform::OpenedInput opened = env.OpenForReading(file_name);
  if (!opened.file) RaiseOpenFailure(env, file_name, opened.failure_text);

  InputBuffer in(*opened.file);
  Arena& memory = table.Memory();
  FieldReader<CheckedBytes> reader(CheckedBytes(in), memory);
  table.Count = reader.Number(table.Count);

  // The list's size in bytes must be representable as a signed 32-bit number.
  if (table.Count < 0) RaiseRangeError();
  const std::uint64_t list_bytes = std::uint64_t(table.Count) * sizeof(TActionEntry);
  if (list_bytes > INT32_MAX) RaiseRangeError();
  if (table.Count == 0) return;
  CountedRun<TActionEntry>& entries = table.Entries;
  entries.data =
      static_cast<TActionEntry*>(memory.AllocateZeroed(list_bytes, alignof(TActionEntry)));
  entries.size = static_cast<std::uint32_t>(table.Count);

  // Past the end of the input every take delivers nothing, so the entries
  // after the one that the input ends in keep their all-zero state. The
  // entries' pages are committed a batch at a time as the reader reaches
  // them: a count in the millions in a short input commits one batch, not
  // the whole list.
  constexpr std::uint32_t kBatch = kEntryBatchBytes / sizeof(TActionEntry);
  for (std::uint32_t first = 0; first < entries.size && !in.Ended(); first += kBatch) {
    const std::span batch(entries.data + first, std::min(kBatch, entries.size - first));
    env.HintPrefault(batch.data(), batch.size_bytes());
    for (TActionEntry& entry : batch) {
      if (in.Ended()) break;
      ReadRecord(in, reader, memory, entry);
    }
  }
}

}  // namespace a2t
