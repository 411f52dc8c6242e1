// Least-significant-digit radix sort of records by an unsigned 64-bit key,
// eleven bits at a time, skipping the digits in which every key agrees (the
// high bits of times of one magnitude): linear in the number of records,
// with one buffer of their size. Records of equal keys keep their order.
// Shared by the tool's reading and the analysis library's ordering of a
// data set.
#ifndef DRAVIK3_RADIX_SORT_H
#define DRAVIK3_RADIX_SORT_H

#include "platform_services.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravik3::detail {

// key(record) gives the record's key.
template <class Record, class Key>
void radix_sort(std::vector<Record>& records, Key key)
{
    if (std::is_sorted(records.begin(), records.end(),
                       [&](const Record& a, const Record& b) { return key(a) < key(b); }))
        return;
    constexpr int bits = 11, digits = 6; // 66 bits cover the 64 of a key
    constexpr std::size_t radix = std::size_t{1} << bits;
    constexpr std::uint64_t mask = radix - 1;
    std::vector<std::size_t> counts(digits * radix, 0);
    for (const Record& r : records) {
        const std::uint64_t k = key(r);
        for (int d = 0; d < digits; ++d)
            ++counts[static_cast<std::size_t>(d) * radix + ((k >> (bits * d)) & mask)];
    }
    std::vector<Record> buffer;
    buffer.reserve(records.size());
    advise_large_pages(buffer);
    buffer.resize(records.size());
    for (int d = 0; d < digits; ++d) {
        std::size_t* c = &counts[static_cast<std::size_t>(d) * radix];
        if (c[(key(records.front()) >> (bits * d)) & mask] == records.size())
            continue; // every key has this digit
        std::size_t offset = 0;
        for (std::size_t b = 0; b < radix; ++b) {
            std::size_t n = c[b];
            c[b] = offset;
            offset += n;
        }
        for (const Record& r : records)
            buffer[c[(key(r) >> (bits * d)) & mask]++] = r;
        records.swap(buffer);
    }
}

} // namespace dravik3::detail

#endif
