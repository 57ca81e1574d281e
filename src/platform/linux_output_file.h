// The dump's file on Linux: created or cut to zero length under a writer's
// lock (flock), and written so that it keeps only whole writes.
#ifndef ACTIONNAME2TXT_PLATFORM_LINUX_OUTPUT_FILE_H_
#define ACTIONNAME2TXT_PLATFORM_LINUX_OUTPUT_FILE_H_

#include "platform/env.h"

namespace a2t::platform {

// Env::CreateForWriting. One writer at a time, as Windows has it with a dump
// open to readers only: a regular file is locked before it is cut to zero
// length, and a second run refuses with the sharing violation and leaves it
// as it is. The lock is advisory, so readers are not kept out; where the
// file system has no locks, the dump is written unlocked. A device or a
// pipe is written unlocked; a FIFO with no reader waits in the open for one.
OpenedOutput CreateOutputFile(const char* name);

// On a regular file, takes the writer's lock on the dump's descriptor fd and
// cuts the file to zero length; anything else (a device, a pipe) is left
// unlocked, with no length to cut. kIoOk, the sharing violation,
// kIoUnknownHandleKind where fd's kind cannot be told, or the code of a
// failed cut.
IoCode LockAndEmpty(int fd);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_LINUX_OUTPUT_FILE_H_
