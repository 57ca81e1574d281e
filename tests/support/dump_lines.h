// The dump line that the converter must write for given item texts, spelled
// out independently of the writer.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_

#include <cstdint>
#include <string>

#include "support/table_bytes.h"

namespace a2t::testing {

inline std::string DumpLine(const std::string& id, const std::string& type,
                            const std::string& category, const std::string& category2,
                            const std::string& cmd, const std::string& icon,
                            const std::string& name, const std::string& desc) {
  return "action_begin\tid=" + id + "\ttype=" + type + "\tcategory=" + category +
         "\tcategory2={" + category2 + "}\tcmd=[" + cmd + "]\ticon=[" + icon + "]\tname=[" +
         name + "]\tdesc=[" + desc + "]\taction_end\r\n";
}

// The ride action: every kind of item, a labelled category and secondary
// codes, a command with a blank at each end.
inline RecordSpec RideRecord(std::int32_t id) {
  RecordSpec r;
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
