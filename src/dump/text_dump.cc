// SaveToTextFile: one line per entry, ten tab-separated items and CR LF.
// Each piece is written as soon as it is made, and every write is checked.
#include "dump/text_dump.h"

#include <string>
#include <string_view>

#include "dump/labels.h"
#include "dump/text_conversions.h"
#include "dump/text_file.h"

namespace a2t {
namespace {

std::string_view View(const AnsiText& text) { return {text.data, text.size}; }

class LineWriter {
 public:
  LineWriter(platform::Env& env, TextFile& out) : env_(env), out_(out) {}

  // The line's ten items in order, a tab before each but the first.
  void WriteLine(const TActionEntry& e) {
    Put("action_begin");
    Item("\tid=", DecimalText(e.Id).View());
    Item("\ttype=", DecimalText(e.ActionType).View());
    Item("\tcategory=", CategoryLabel(e.Category).View());
    Codes("\tcategory2={", e.Category2, "}");
    Bracketed("\tcmd=[", Command(e.Cmd), "]");
    Bracketed("\ticon=[", TrimBlanks(View(e.Icon)), "]");
    Bracketed("\tname=[", TrimBlanks(View(e.Name)), "]");
    Bracketed("\tdesc=[", TrimBlanks(View(e.Desc)), "]");
    Put("\taction_end\r\n");
  }

 private:
  void Put(std::string_view bytes) { out_.CheckedWrite(bytes); }

  void Item(std::string_view key, std::string_view value) {
    Put(key);
    Put(value);
  }

  void Bracketed(std::string_view open, std::string_view text, std::string_view close) {
    Put(open);
    Put(text);
    Put(close);
  }

  // The labels of the codes in list order, a comma between each two.
  void Codes(std::string_view open, const CodeList& codes, std::string_view close) {
    Put(open);
    for (const std::int32_t* code = codes.begin(); code != codes.end(); ++code) {
      if (code != codes.begin()) Put(",");
      Put(Category2Label(*code).View());
    }
    Put(close);
  }

  // Past Cmd.filled the command is zeros that nothing wrote, all blanks:
  // trimming the filled part gives the same text without reading them.
  std::string_view Command(const WideText& cmd) {
    WideToAnsi(env_, TrimBlanks(cmd.Filled()), converted_);
    return converted_;
  }

  platform::Env& env_;
  TextFile& out_;
  std::string converted_;  // the current command in the code page, reused line after line
};

}  // namespace

void SaveToTextFile(const TActionNameFile& table, platform::Env& env, const char* file_name) {
  TextFile out(env, file_name);
  out.Rewrite();
  out.IoCheck();
  LineWriter lines(env, out);
  for (const TActionEntry& entry : table.Entries) lines.WriteLine(entry);
  out.Close();
  out.IoCheck();
}

}  // namespace a2t
