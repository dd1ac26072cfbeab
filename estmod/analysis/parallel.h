// Many independent runs of one analysis spread over threads. Each index is
// run once, by whichever thread is free next, and writes only its own slot of
// the caller's results, so what an analysis computes never depends on the
// number of threads or on the order in which the runs end.
#pragma once

#include <cstddef>
#include <functional>

namespace estmod::analysis {

// The threads an analysis uses when asked for `asked`: every core for 0.
unsigned threads_to_use(unsigned asked);

// Calls job(i) once for every i in [0, n), on up to `threads` threads (the
// calling thread is one of them; fewer when the system gives no more). After
// each job, ended(count of jobs ended so far) is called, one call at a time.
// An exception from a job stops the others taking new indices and is thrown
// again here once every thread has stopped.
void for_each_index(size_t n, unsigned threads, const std::function<void(size_t)>& job,
                    const std::function<void(size_t)>& ended = {});

}  // namespace estmod::analysis
