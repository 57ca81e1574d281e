// SaveToTextFile: the text dump of a table, one line per entry.
#ifndef ACTIONNAME2TXT_DUMP_TEXT_DUMP_H_
#define ACTIONNAME2TXT_DUMP_TEXT_DUMP_H_

#include "platform/env.h"
#include "table/action_table.h"

namespace a2t {

// Writes the dump of table to the named file, through env, created or cut
// to zero length. Raises EInOutError for a failed open, write or close.
void SaveToTextFile(const TActionNameFile& table, platform::Env& env, const char* file_name);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_DUMP_TEXT_DUMP_H_
