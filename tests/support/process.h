// process.h: what the tests ask of processes, their environment and locks, on either system.
#pragma once

#include <cstdint>

namespace veltra::test {

// The id of this process.
uint32_t ThisProcessId();

// The id of a child process that has already ended.
uint32_t EndedProcessId();

// Whether the lock file name can be locked right now by someone else than the holder of a
// FileLock: another process on POSIX, another handle on Windows (where a lock keeps out every
// other handle, in this process too).
bool OtherHolderCanLock(const char* name);

// Sets the environment variable name to value for this process and the processes it starts;
// a null value removes it.
void SetEnvironment(const char* name, const char* value);

}  // namespace veltra::test
