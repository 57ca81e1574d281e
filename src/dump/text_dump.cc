// SaveToTextFile: one line per entry, ten tab-separated items and CR LF.
// Each piece is written as soon as it is made, and every write is checked.
#include <string>
#include <string_view>

#include "dump/labels.h"
#include "dump/text_conversions.h"
#include "dump/text_file.h"
#include "table/action_table.h"
#include "util/copy_bytes.h"

namespace a2t {
namespace {

// Joins a few short pieces into one write without touching the heap.
class Joined {
 public:
  Joined& operator<<(std::string_view s) {
    CopyBytes(chars_ + size_, s.data(), s.size());
    size_ += s.size();
    return *this;
  }
  Joined& operator<<(const ShortText& s) { return *this << s.View(); }
  std::string_view View() const { return {chars_, size_}; }

 private:
  char chars_[64];  // room for the longest join: two keys and an 11-byte text
  std::size_t size_ = 0;
};

std::string_view View(const AnsiText& text) { return {text.data, text.size}; }

class LineWriter {
 public:
  LineWriter(platform::Env& env, TextFile& out) : env_(env), out_(out) {}

  void WriteLine(const TActionEntry& e) {
    Put((Joined() << "action_begin\tid=" << DecimalText(e.Id)).View());
    Put("\ttype=");
    Put(DecimalText(e.ActionType).View());
    Put((Joined() << "\tcategory=" << CategoryLabel(e.Category) << "\tcategory2={").View());
    WriteCategory2(e.Category2);
    Put("}\t");
    Put("cmd=[");
    // Past Cmd.filled the command is zeros that nothing wrote, all blanks:
    // trimming the filled part gives the same text without reading them.
    WideToAnsi(env_, TrimBlanks(e.Cmd.Filled()), converted_);
    Put(converted_);
    Put("]\t");
    WriteBracketed("icon=[", e.Icon);
    WriteBracketed("name=[", e.Name);
    WriteBracketed("desc=[", e.Desc);
    Put("action_end");
    Put("\r\n");
  }

 private:
  void Put(std::string_view bytes) { out_.CheckedWrite(bytes); }

  void WriteCategory2(const CodeList& codes) {
    if (codes.empty()) return;
    for (const std::int32_t* code = codes.begin(); code + 1 != codes.end(); ++code) {
      Put((Joined() << Category2Label(*code) << ",").View());
    }
    Put(Category2Label(codes.end()[-1]).View());
  }

  void WriteBracketed(std::string_view key, const AnsiText& text) {
    Put(key);
    Put(TrimBlanks(View(text)));
    Put("]\t");
  }

  platform::Env& env_;
  TextFile& out_;
  std::string converted_;  // the current command in the code page, reused line after line
};

}  // namespace

void TActionNameFile::SaveToTextFile(const char* file_name) const {
  TextFile out(env_, file_name);
  out.Rewrite();
  out.IoCheck();
  LineWriter lines(env_, out);
  for (const TActionEntry& entry : Entries) lines.WriteLine(entry);
  out.Close();
  out.IoCheck();
}

}  // namespace a2t
