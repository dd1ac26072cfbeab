// The threads of an analysis: a shared next index, a lock only around the
// caller's count of ended jobs, and the first exception carried back.
#include "estmod/analysis/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace estmod::analysis {

unsigned threads_to_use(unsigned asked) {
  if (asked > 0) return asked;
  return std::max(1u, std::thread::hardware_concurrency());
}

void for_each_index(size_t n, unsigned threads, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& ended) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  size_t done = 0;
  std::exception_ptr first;
  const auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      try {
        job(i);
        const std::lock_guard<std::mutex> held(lock);
        ++done;
        if (ended) ended(done);
      } catch (...) {
        const std::lock_guard<std::mutex> held(lock);
        if (!first) first = std::current_exception();
        failed = true;
        return;
      }
    }
  };
  std::vector<std::thread> others;
  const size_t wanted = std::min<size_t>(std::max(1u, threads), std::max<size_t>(n, 1)) - 1;
  for (size_t t = 0; t < wanted; ++t) {
    try {
      others.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones started do the work
    }
  }
  work();
  for (std::thread& t : others) t.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace estmod::analysis
