// Compares two outputs of dravik3_fingerprint, line by line, and reports how
// many results differ and by how many units in the last place at most: the
// size of the differences between two C libraries or two processors, which
// the library's own arithmetic does not decide (exp, log and pow are the C
// library's). A report, not a check: the exit status is 0 whenever both
// files are readable fingerprints of the same results, 2 otherwise.
//
// Usage: dravik3_fingerprint_report LABEL REFERENCE OTHER
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Line {
    std::string what;
    std::uint64_t bits = 0;
};

bool parse(std::string text, Line& line)
{
    if (!text.empty() && text.back() == '\r') // written in text mode on Windows
        text.pop_back();
    std::size_t space = text.rfind(' ');
    if (space == std::string::npos || text.size() - space - 1 != 16)
        return false;
    line.what = text.substr(0, space);
    char* end = nullptr;
    line.bits = std::strtoull(text.c_str() + space + 1, &end, 16);
    return end == text.c_str() + text.size();
}

// The distance in representable doubles between two bit patterns, +0 and
// -0 counting as one point (the fingerprint writes every NaN alike).
std::uint64_t ulps(std::uint64_t a, std::uint64_t b)
{
    auto ordered = [](std::uint64_t x) -> std::uint64_t {
        // Sign and magnitude to an order-preserving unsigned key.
        const std::uint64_t sign = std::uint64_t{1} << 63, magnitude = x & ~sign;
        return (x & sign) != 0 ? sign - magnitude : sign + magnitude;
    };
    std::uint64_t x = ordered(a), y = ordered(b);
    return x > y ? x - y : y - x;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LABEL REFERENCE OTHER\n", argv[0]);
        return 2;
    }
    std::ifstream reference(argv[2]), other(argv[3]);
    if (!reference || !other) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], !reference ? argv[2] : argv[3]);
        return 2;
    }
    std::string a, b;
    std::uint64_t results = 0, differing = 0, largest = 0;
    std::string largest_what;
    for (std::uint64_t number = 1;; ++number) {
        bool more_a = static_cast<bool>(std::getline(reference, a));
        bool more_b = static_cast<bool>(std::getline(other, b));
        if (!more_a && !more_b)
            break;
        Line la, lb;
        if (more_a != more_b || !parse(a, la) || !parse(b, lb) || la.what != lb.what) {
            std::fprintf(stderr, "%s: the fingerprints part at line %" PRIu64 "\n", argv[0], number);
            return 2;
        }
        ++results;
        if (la.bits != lb.bits) {
            ++differing;
            std::uint64_t d = ulps(la.bits, lb.bits);
            if (d > largest) {
                largest = d;
                largest_what = la.what;
            }
        }
    }
    if (differing == 0)
        std::printf("%s: all %" PRIu64 " results identical\n", argv[1], results);
    else
        std::printf("%s: %" PRIu64 " of %" PRIu64 " results differ, by at most %" PRIu64 " ulp (%s)\n", argv[1],
                    differing, results, largest, largest_what.c_str());
    return 0;
}
