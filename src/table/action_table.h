// The action table: the whole content of one action-name file, held in
// memory from the load until the table is destroyed.
//
// Its types and fields keep the names of the action-name file's documented
// model (TActionNameFile, TActionEntry, FirstWord, CmdBytes), the T prefix
// and the capitalised fields included, rather than the style of the rest of
// this code (CountedRun, data, size): the code then reads field by field
// beside the format's description.
#ifndef ACTIONNAME2TXT_TABLE_ACTION_TABLE_H_
#define ACTIONNAME2TXT_TABLE_ACTION_TABLE_H_

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/env.h"
#include "table/arena.h"

namespace a2t {

// Runs, texts and entries are packed to the byte, and a list or string of
// an entry, which holds at most 256 values, keeps a 16-bit size. The file's
// field order puts a one-byte length before each of them: naturally aligned,
// an entry took 136 bytes on 64-bit systems, packed it takes 80. The entries
// are the table's largest part, and the load commits and writes every byte
// of them. x86 and ARM64 load and store unaligned members at full speed; the
// compiler refuses to bind a plain reference to one.
#pragma pack(push, 1)

// A counted run of values in the table's arena; any value, zero included,
// may stand anywhere in it. All-zero bits are the empty run, which is what a
// new entry holds. The run's values themselves are aligned: only where the
// pointer is stored may be unaligned.
template <class T, class Size = std::uint32_t>
struct CountedRun {
  T* data = nullptr;
  Size size = 0;

  T* begin() const { return data; }
  T* end() const { return data + size; }
  bool empty() const { return size == 0; }
};

using AnsiText = CountedRun<char, std::uint16_t>;          // 8-bit text, stored as read
using CodeList = CountedRun<std::int32_t, std::uint16_t>;  // secondary category codes

// UTF-16 text. A command that the input ends inside keeps its stored length,
// so its tail may be gigabytes that nothing ever wrote:
// data[filled, size) is zero and has never been touched.
struct WideText {
  char16_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t filled = 0;

  std::u16string_view Filled() const { return {data, filled}; }
};

// One action, its fields in the order of the file. Beside each list and
// string it keeps the count or length under which the file stored it.
//
// After a completed load: Category2.size == Category2Count;
// Name.size == NameLen; Icon.size == IconLen; Desc.size == DescLen, or
// DescLen + 1 where Desc begins with 0x01 (the extension byte);
// Cmd.size == CmdBytes / 2, an odd CmdBytes naming one byte that Cmd lacks.
struct TActionEntry {
  std::uint32_t FirstWord = 0;  // carried, never interpreted
  std::int32_t Id = 0;
  std::int32_t ActionType = 0;
  std::int32_t Category = 0;
  std::uint8_t Category2Count = 0;
  CodeList Category2;
  std::uint8_t NameLen = 0;
  AnsiText Name;
  std::uint8_t IconLen = 0;
  AnsiText Icon;
  std::uint8_t DescLen = 0;
  AnsiText Desc;
  std::uint32_t CmdBytes = 0;
  WideText Cmd;
};

#pragma pack(pop)

static_assert(alignof(TActionEntry) == 1);
static_assert(sizeof(TActionEntry) == 4 * 4 + 4 * (1 + sizeof(void*) + 2) + 4 + sizeof(void*) + 8,
              "no padding: 80 bytes on 64-bit systems, 60 on 32-bit ones");

// New entries are made by zeroing their memory, not by running code: a count
// in the millions then costs address space, not time, until entries are used.
static_assert(std::is_trivially_copyable_v<TActionEntry> &&
                  std::is_trivially_destructible_v<TActionEntry>,
              "an all-zero TActionEntry must be a valid new entry");

// The table: its entries, and the memory that holds them with their lists
// and strings. LoadFromFile (table/action_file_reader.h) fills it;
// SaveToTextFile (dump/text_dump.h) writes it out.
class TActionNameFile {
 public:
  // An empty table: Count 0, no entries. Its memory will come from env.
  explicit TActionNameFile(platform::Env& env) : memory_(env) {}

  TActionNameFile(const TActionNameFile&) = delete;
  TActionNameFile& operator=(const TActionNameFile&) = delete;

  // Where the entries and everything they hold are placed.
  Arena& Memory() { return memory_; }

  // Exactly Count entries after a completed load; new ones are all zero.
  CountedRun<TActionEntry> Entries;
  std::int32_t Count = 0;

 private:
  Arena memory_;
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_TABLE_ACTION_TABLE_H_
