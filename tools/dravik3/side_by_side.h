// Work spread over threads the tool starts itself, for the parts of a
// reading or of a data set's making.
#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace dravik3_tool {

// Runs job(0) .. job(count - 1), each but the first on a thread of its
// own, and waits for them all. A job whose thread cannot be started (no
// thread, or no memory for its start) runs here; the room for the threads
// is taken before any starts, so that nothing but a start can fail while
// some run.
template <class Job>
void run_side_by_side(std::size_t count, const Job& job)
{
    std::vector<std::thread> threads;
    threads.reserve(count > 0 ? count - 1 : 0);
    for (std::size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back(job, k);
        } catch (const std::system_error&) {
            job(k);
        } catch (const std::bad_alloc&) {
            job(k);
        }
    }
    if (count > 0)
        job(0);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace dravik3_tool
