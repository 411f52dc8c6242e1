// The platform services shared by the analysis library and the tool.
#include "platform_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

using dravik3::detail::usable_processors;

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas)
{
    unsigned n = usable_processors();
    EXPECT_GE(n, 1U);
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(n, std::thread::hardware_concurrency());
    }
}

#if defined(__linux__) && defined(CPU_COUNT)
// A process pinned to one processor runs one thread at a time, whatever the
// machine has.
TEST(UsableProcessors, FollowTheAffinity)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1;
    for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
        if (CPU_ISSET(c, &all))
            first = c;
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    unsigned pinned = usable_processors();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1U);
    EXPECT_EQ(usable_processors(), static_cast<unsigned>(CPU_COUNT(&all)));
}
#endif

TEST(LargePages, AdviceLeavesTheBufferAsItWas)
{
    // Advice only: the contents stay, for ranges large, small and unaligned.
    std::vector<std::uint8_t> buffer(std::size_t{5} << 20);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131);
    dravik3::detail::advise_large_pages(buffer.data() + 3, buffer.size() - 3);
    dravik3::detail::advise_large_pages(buffer.data(), 100);
    dravik3::detail::advise_large_pages(nullptr, 0);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 131)) << i;
    std::vector<double> v = dravik3::detail::large_vector<double>(std::size_t{1} << 20);
    EXPECT_EQ(v.size(), std::size_t{1} << 20);
    EXPECT_EQ(v.front(), 0.0);
    EXPECT_EQ(v.back(), 0.0);
}

TEST(PresentPages, TheBufferKeepsItsContents)
{
    // A vector partly filled, its whole capacity made present from an
    // unaligned start: what it holds stays, and the rest takes elements.
    std::vector<std::uint8_t> buffer;
    buffer.reserve(std::size_t{24} << 20);
    buffer.resize(std::size_t{9} << 20);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
    dravik3::detail::make_pages_present(buffer);
    dravik3::detail::make_pages_present(buffer.data() + 5, buffer.capacity() - 5);
    dravik3::detail::make_pages_present(nullptr, 0);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 131 + 7)) << i;
    buffer.resize(buffer.capacity(), 3);
    EXPECT_EQ(buffer.back(), 3);
    EXPECT_EQ(buffer[std::size_t{9} << 20], 3);
}

} // namespace
