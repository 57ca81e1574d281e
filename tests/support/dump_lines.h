// The dump line that the converter must write for given item texts, spelled
// out independently of the writer.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/table_bytes.h"

namespace a2t::testing {

inline std::string DumpLine(std::string_view id, std::string_view type, std::string_view category,
                            std::string_view category2, std::string_view cmd, std::string_view icon,
                            std::string_view name, std::string_view desc) {
  std::string line;
  for (const std::string_view piece :
       {std::string_view("action_begin\tid="), id, std::string_view("\ttype="), type,
        std::string_view("\tcategory="), category, std::string_view("\tcategory2={"), category2,
        std::string_view("}\tcmd=["), cmd, std::string_view("]\ticon=["), icon,
        std::string_view("]\tname=["), name, std::string_view("]\tdesc=["), desc,
        std::string_view("]\taction_end\r\n")}) {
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
  return DumpLine(std::to_string(id), "2", "[pet]", "riding,3", "/ride", "ico_ride", "Ride",
                  "Mount up.");
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
