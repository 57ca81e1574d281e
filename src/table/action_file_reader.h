// LoadFromFile: the binary action-name file read into a table.
#ifndef ACTIONNAME2TXT_TABLE_ACTION_FILE_READER_H_
#define ACTIONNAME2TXT_TABLE_ACTION_FILE_READER_H_

#include "platform/env.h"
#include "table/action_table.h"

namespace a2t {

// Reads the named binary action-name file, through env, into the empty
// table. Raises EFOpenError when it cannot be opened, EInOutError with the
// system's code when a read of it fails, ERangeError when its count asks for
// a list that cannot be represented, EOutOfMemory when memory runs out; an
// input that ends early is no failure. A failed load leaves the table as far
// as the reader got.
void LoadFromFile(TActionNameFile& table, platform::Env& env, const char* file_name);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_TABLE_ACTION_FILE_READER_H_
