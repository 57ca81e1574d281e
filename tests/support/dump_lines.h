// The dump line that the converter must write for given item texts, spelled
// out independently of the writer.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_

#include <string>

namespace a2t::testing {

inline std::string DumpLine(const std::string& id, const std::string& type,
                            const std::string& category, const std::string& category2,
                            const std::string& cmd, const std::string& icon,
                            const std::string& name, const std::string& desc) {
  return "action_begin\tid=" + id + "\ttype=" + type + "\tcategory=" + category +
         "\tcategory2={" + category2 + "}\tcmd=[" + cmd + "]\ticon=[" + icon + "]\tname=[" +
         name + "]\tdesc=[" + desc + "]\taction_end\r\n";
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_DUMP_LINES_H_
