// The dump line that the converter must write for given item texts, spelled
// out independently of the writer.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/table_bytes.h"

namespace a2t::testing {

// The texts of a dump line's items, named as the line names them. Each
// defaults to what an all-zero record shows, so that a line names only the
// items in which it differs from that one.
struct DumpItems {
  std::string_view id = "0";
  std::string_view type = "0";
  std::string_view category = "[none]";
  std::string_view category2 = "";
  std::string_view cmd = "";
  std::string_view icon = "";
  std::string_view name = "";
  std::string_view desc = "";
};

inline std::string DumpLine(const DumpItems& items) {
  std::string line;
  for (const std::string_view piece :
       {std::string_view("action_begin\tid="), items.id, std::string_view("\ttype="), items.type,
        std::string_view("\tcategory="), items.category, std::string_view("\tcategory2={"),
        items.category2, std::string_view("}\tcmd=["), items.cmd, std::string_view("]\ticon=["),
        items.icon, std::string_view("]\tname=["), items.name, std::string_view("]\tdesc=["),
        items.desc, std::string_view("]\taction_end\r\n")}) {
    line += piece;
  }
  return line;
}

// The ride action: every kind of item, a labelled category and secondary
// codes, a command with a blank at each end.
inline tools::RecordSpec RideRecord(std::int32_t id) {
  tools::RecordSpec r;
  r.id = id;
  r.type = 2;
  r.category = 4;
  r.category2 = {-1, 3};
  r.cmd = u" /ride ";
  r.icon = "ico_ride";
  r.name = "Ride";
  r.desc = "Mount up.";
  return r;
}

inline std::string RideLine(std::int32_t id) {
  return DumpLine({.id = std::to_string(id),
                   .type = "2",
                   .category = "[pet]",
                   .category2 = "riding,3",
                   .cmd = "/ride",
                   .icon = "ico_ride",
                   .name = "Ride",
                   .desc = "Mount up."});
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
