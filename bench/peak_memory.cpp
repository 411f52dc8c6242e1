// Peak heap use of fitDistribution at n = 10^7, through the shared library.
// The global allocation functions are replaced here, which also serves the
// library's requests; the peak of the bytes live at once is compared with
// three arrays of n doubles.
#include <Dravik3DLL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
// Bytes now held by tracked blocks, and the highest value that count has reached since the last
// reset in main. Both are atomic because the replaced operators serve every thread of the process.
std::atomic<long long> live{0}, peak{0};
bool tracking = false;

// Puts a 16-byte header before each block: the requested size, then whether the block was counted.
// The caller gets the address just past it, so malloc's 16-byte alignment is kept. A request for 0
// bytes still yields a distinct non-null pointer.
void* allocate(std::size_t size)
{
    auto* raw = static_cast<std::size_t*>(std::malloc(size + 16));
    if (raw == nullptr)
        return nullptr;
    raw[0] = size;
    if (tracking) {
        long long now = live += static_cast<long long>(size);
        // Raises the peak without a lock. A failed exchange reloads seen, so the loop ends once
        // this thread has stored its value or another has stored a higher one.
        long long seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    raw[1] = tracking ? 1 : 0;
    return raw + 2;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    // Steps back over the header to the address malloc returned. The flag stored there decides,
    // not the present value of tracking: a block made before tracking began must not lower live.
    auto* raw = static_cast<std::size_t*>(p) - 2;
    if (raw[1] == 1)
        live -= static_cast<long long>(raw[0]);
    std::free(raw);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

int main()
{
    const int n = 10000000;
    std::vector<double> sample(n);
    std::mt19937_64 rng(1);
    std::weibull_distribution<double> life(1.5, 100.0);
    for (auto& v : sample)
        v = life(rng);
    std::sort(sample.begin(), sample.end());
    // Negates every tenth value, 10^6 suspensions in all. This comes after the sort, so the
    // entries stay in ascending order of absolute time.
    for (int i = 5; i < n; i += 10)
        sample[static_cast<size_t>(i)] = -sample[static_cast<size_t>(i)];
    const long long three_arrays = 3LL * n * static_cast<long long>(sizeof(double));
    std::printf("[");
    for (int code = 1; code <= 3; ++code) {
        // The sample was allocated with tracking off, so the peak covers only what the fit itself
        // requests.
        live = 0;
        peak = 0;
        tracking = true;
        double a, b, r, u;
        Quorvel::Dravik3MathFuncs::fitDistribution(sample.data(), n, code, &a, &b, &r, 2, &u);
        tracking = false;
        std::printf("%s{\"code\":%d,\"n\":%d,\"peak_bytes\":%lld,\"three_arrays_bytes\":%lld,\"left_live\":%lld}",
                    code > 1 ? "," : "", code, n, peak.load(), three_arrays, live.load());
    }
    std::printf("]\n");
    return 0;
}
