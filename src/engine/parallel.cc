// parallel.cc: a fork-join loop over std::thread.
#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace veltra {

int Workers() {
  static const int workers = [] {
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
  }();
  return workers;
}

void ParallelFor(int count, size_t bytes, const std::function<void(int)>& task) {
  if (count <= 0) return;
  constexpr size_t kWorthThreads = 4 << 20;
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  // Each thread takes the next task until none is left.
  auto work = [&] {
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        task(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  const int extra = bytes < kWorthThreads ? 0 : std::min(Workers(), count) - 1;
  threads.reserve(static_cast<size_t>(std::max(extra, 0)));
  for (int t = 0; t < extra; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running, this one included, do it all
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace veltra
