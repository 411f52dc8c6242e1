// Terms of sums over a long array made side by side in fixed chunks, then
// added up in their order by the caller: a sum with the bits of one loop on
// any number of threads.
#ifndef DRAVIK3_ORDERED_TERMS_H
#define DRAVIK3_ORDERED_TERMS_H

#include <cstddef>
#include <functional>
#include <memory>

namespace dravik3::detail {

// Defined with the general models' likelihood: work(c) for c = 0 ..
// chunks - 1 on up to eight threads, the first exception thrown again.
void for_each_chunk(std::size_t chunks, const std::function<void(std::size_t)>& work);

// Below this many terms a loop on one thread is as fast.
constexpr std::size_t ordered_terms_from = std::size_t{1} << 16;

// The terms' buffers hold this many; a block of terms is made side by side
// in chunks of 2^15, then added up in order, and the buffers serve the next
// block (their pages touched once, by the threads).
constexpr std::size_t ordered_block = std::size_t{1} << 18;

// For the blocks [b, e) of 0 .. n - 1 in order: term(i, i - b) for each i
// of the block, side by side, each i once on one thread (term writes its
// values at i - b of the caller's buffers of ordered_block elements), then
// take(b, e) here, which adds them up in order.
template <class Term, class Take>
void in_ordered_blocks(std::size_t n, Term term, Take take)
{
    constexpr std::size_t chunk = std::size_t{1} << 15;
    for (std::size_t b = 0; b < n; b += ordered_block) {
        const std::size_t e = n - b > ordered_block ? b + ordered_block : n;
        const std::size_t chunks = (e - b + chunk - 1) / chunk;
        for_each_chunk(chunks, [&](std::size_t c) {
            const std::size_t end = c + 1 < chunks ? b + (c + 1) * chunk : e;
            for (std::size_t i = b + c * chunk; i < end; ++i)
                term(i, i - b);
        });
        take(b, e);
    }
}

// term(i) for i = 0 .. n - 1, in chunks of 2^15 side by side, each i once
// on one thread.
template <class Term>
void for_each_index(std::size_t n, Term term)
{
    constexpr std::size_t chunk = std::size_t{1} << 15;
    const std::size_t chunks = (n + chunk - 1) / chunk;
    for_each_chunk(chunks, [&](std::size_t c) {
        const std::size_t end = c + 1 < chunks ? (c + 1) * chunk : n;
        for (std::size_t i = c * chunk; i < end; ++i)
            term(i);
    });
}

// A buffer of n doubles left uninitialised.
inline std::unique_ptr<double[]> term_buffer(std::size_t n)
{
    return std::unique_ptr<double[]>(new double[n]);
}

} // namespace dravik3::detail

#endif
