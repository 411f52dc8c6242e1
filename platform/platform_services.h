// The platform services the analysis library (and the tool) use beyond the
// standard library: one function each, the platform's #if inside it.
#ifndef DRAVIK3_PLATFORM_SERVICES_H
#define DRAVIK3_PLATFORM_SERVICES_H

#include <cstddef>
#include <vector>

namespace dravik3::detail {

// The processors this process may run on: those of its CPU affinity where
// the system tells (Linux), else std::thread::hardware_concurrency(); at
// least 1. A process pinned to two processors of a large machine, or a
// container given a few, runs that many threads, not one per processor of
// the machine.
unsigned usable_processors();

// Asks for the range to be backed by large pages where the system offers
// them (Linux's transparent huge pages on request): a large buffer about to
// be filled then takes a few hundred page faults instead of one per 4 kB.
// Advice only; does nothing for a range under 2 MB, on other systems, and
// where the kernel would make such faults wait for memory to be compacted
// (its transparent huge pages' defrag policy always, madvise or
// defer+madvise).
void advise_large_pages(const void* start, std::size_t bytes);

// The same for the storage of a vector, before it is filled.
template <class T>
void advise_large_pages(const std::vector<T>& v)
{
    advise_large_pages(v.data(), v.capacity() * sizeof(T));
}

// Makes the pages of a range present, on up to eight threads side by side,
// before the range is first written: for a buffer of many MB that one
// thread is about to fill (a vector being constructed), the kernel's
// zeroing of its fresh pages, otherwise done a fault at a time on that
// thread, is shared out. Does nothing under 8 MB, on one processor or
// where the system offers no such request (Linux before 5.14).
void make_pages_present(const void* start, std::size_t bytes);

// The same for the whole capacity of a vector.
template <class T>
void make_pages_present(const std::vector<T>& v)
{
    make_pages_present(v.data(), v.capacity() * sizeof(T));
}

// A vector of n value-initialised elements whose storage asked for large
// pages before it was first written.
template <class T>
std::vector<T> large_vector(std::size_t n)
{
    std::vector<T> v;
    v.reserve(n);
    advise_large_pages(v);
    v.resize(n);
    return v;
}

} // namespace dravik3::detail

#endif
