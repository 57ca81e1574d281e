// SaveToTextFile: one line per entry, ten tab-separated items and CR LF.
// Every write is checked.
#include "dump/text_dump.h"

#include <cstring>
#include <string>
#include <string_view>

#include "dump/labels.h"
#include "dump/text_conversions.h"
#include "dump/text_file.h"
#include "util/ascii_units.h"
#include "util/copy_bytes.h"

namespace a2t {
namespace {

std::string_view View(const AnsiText& text) { return {text.data, text.size}; }

// Copies a piece to at, where there is room for it, and returns its end.
char* Put(char* at, std::string_view bytes) {
  CopyBytes(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// A label or number: the whole ShortText is copied, a fixed size that the
// compiler copies in two moves, and the bytes past the text are overwritten
// by the next piece or never written.
char* Put(char* at, const ShortText& text) {
  std::memcpy(at, text.Storage(), sizeof text.Storage());
  return at + text.Size();
}

// A key, copied inline: the compiler knows its length.
template <std::size_t N>
char* Put(char* at, const char (&key)[N]) {
  std::memcpy(at, key, N - 1);
  return at + (N - 1);
}

// The labels of the codes in list order, a comma between each two.
char* PutCodes(char* at, const CodeList& codes) {
  for (const std::int32_t* code = codes.begin(); code != codes.end(); ++code) {
    if (code != codes.begin()) *at++ = ',';
    at = Put(at, Category2Label(*code));
  }
  return at;
}

// The longest text that the line makes in place before the command, and
// after it: at most 255 codes and 255, 255 and 256 bytes of text.
constexpr std::size_t kBeforeCommandBytes =
    16 + 11 + 6 + 11 + 10 + ShortText::kCapacity + 12 + 255 * (ShortText::kCapacity + 1) + 7;
constexpr std::size_t kAfterCommandBytes = 8 + 255 + 8 + 255 + 8 + 256 + 14;
static_assert(kBeforeCommandBytes <= TextFile::kRoom && kAfterCommandBytes <= TextFile::kRoom);

class LineWriter {
 public:
  LineWriter(platform::Env& env, TextFile& out)
      : env_(env), out_(out), ascii_is_itself_(AsciiIsItself()) {}

  // The line's ten items in order, a tab before each but the first, made in
  // the file's buffer. The text before the command reaches the file, as far
  // as it fills blocks, before the command is converted: a conversion that
  // runs out of memory leaves the blocks that a piece-by-piece write would.
  void WriteLine(const TActionEntry& e) {
    char* at = out_.Room();
    at = Put(at, "action_begin\tid=");
    at = WriteDecimalText(e.Id, at);
    at = Put(at, "\ttype=");
    at = WriteDecimalText(e.ActionType, at);
    at = Put(at, "\tcategory=");
    at = Put(at, CategoryLabel(e.Category));
    at = Put(at, "\tcategory2={");
    at = PutCodes(at, e.Category2);
    at = Put(at, "}\tcmd=[");
    out_.CheckedWriteMade(at);
    at = PutCommand(TrimBlanks(e.Cmd.Filled()));
    at = Put(at, "]\ticon=[");
    at = Put(at, TrimBlanks(View(e.Icon)));
    at = Put(at, "]\tname=[");
    at = Put(at, TrimBlanks(View(e.Name)));
    at = Put(at, "]\tdesc=[");
    at = Put(at, TrimBlanks(View(e.Desc)));
    at = Put(at, "]\taction_end\r\n");
    out_.CheckedWriteMade(at);
  }

 private:
  // The command goes into the room after the line's first part, and returns
  // where the rest of the line goes. Past Cmd.filled the command is zeros
  // that nothing wrote, all blanks: trimming the filled part gives the same
  // text without reading them. A command all in ASCII, in a code page that
  // writes ASCII as itself, is narrowed in place; any other is converted.
  char* PutCommand(std::u16string_view cmd) {
    char* at = out_.Room();
    if (cmd.size() <= kCommandRoom && ascii_is_itself_) {
      if (char* const end = NarrowAscii(cmd, at)) return end;
    }
    WideToAnsi(env_, cmd, converted_);
    // A command too long to share the room with the rest of the line is
    // written on its own.
    if (converted_.size() <= kCommandRoom) return Put(at, converted_);
    out_.CheckedWrite(converted_);
    return out_.Room();
  }

  // Whether the code page writes each of the 128 ASCII characters as its own
  // byte, as nearly every one does (not EBCDIC), asked once by converting
  // them. A conversion that fails leaves every command to be converted.
  bool AsciiIsItself() {
    char16_t units[128];
    for (std::size_t i = 0; i < 128; ++i) units[i] = static_cast<char16_t>(i);
    if (env_.WideToAnsi({units, 128}, converted_) != kIoOk) return false;
    if (converted_.size() != 128) return false;
    for (std::size_t i = 0; i < 128; ++i) {
      if (converted_[i] != static_cast<char>(i)) return false;
    }
    return true;
  }

  static constexpr std::size_t kCommandRoom = TextFile::kRoom - kAfterCommandBytes;

  platform::Env& env_;
  TextFile& out_;
  std::string converted_;  // the current command in the code page, reused line after line
  const bool ascii_is_itself_;
};

}  // namespace

void SaveToTextFile(const TActionNameFile& table, platform::Env& env, const char* file_name) {
  TextFile out(env, file_name);
  out.Rewrite();
  LineWriter lines(env, out);
  for (const TActionEntry& entry : table.Entries) lines.WriteLine(entry);
  out.Close();
}

}  // namespace a2t
