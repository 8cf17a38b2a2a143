// parallel.h: running the independent parts of one long call on several threads.
//
// A load checks the sections of an image and builds its search aids, a commit builds three
// indexes: parts that read shared, unchanging input and each write their own output. They run
// on threads started for the call and joined before it returns, so the library keeps no
// thread between calls and its calls stay safe to make from several threads.
#pragma once

#include <cstddef>
#include <functional>

namespace veltra {

// Threads a call may use, this one included: the hardware's, at most 8.
int Workers();

// Runs task(0) to task(count - 1), on up to Workers() threads, this one included, and returns
// when all have returned; bytes is about how much the tasks read in all: below a few
// megabytes, starting threads would cost more than it saves, and this thread does it all. An
// exception a task throws is thrown here, after every task ended.
void ParallelFor(int count, size_t bytes, const std::function<void(int)>& task);

}  // namespace veltra
