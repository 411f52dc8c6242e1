// Compares two lists printed by dravik3_fingerprint, entry by entry.
//
//     dravik3_fingerprint_compare [--report | --within N] EXPECTED ACTUAL
//
// Every result that differs is printed with its operation and inputs, both
// values and their distance in units in the last place (ulps), followed by a
// count per operation. The modes:
//   (none)       exact: status 1 when any result differs; the first forty
//                differences are printed
//   --within N   status 1 when a result differs by more than N ulps (a NaN
//                against a number always does), for a build whose C library
//                may round exp, log and pow differently
//   --report     every difference listed, status 0
// Lists that do not ask the same questions in the same order give status 2.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::size_t shown_in_exact_mode = 40;

struct Entry {
    std::string what; // the operation and its inputs
    std::uint64_t bits = 0;
};

bool read_list(const char* path, std::vector<Entry>& entries)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        return false;
    }
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') // a list written on Windows
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        auto space = line.rfind(' ');
        const char* digits = space == std::string::npos ? "" : line.c_str() + space + 1;
        char* end = nullptr;
        Entry e;
        e.bits = std::strtoull(digits, &end, 16);
        if (space == std::string::npos || std::strlen(digits) != 16 || *end != '\0') {
            std::cerr << path << ":" << number << ": not a fingerprint entry: " << line << "\n";
            return false;
        }
        e.what = line.substr(0, space);
        entries.push_back(std::move(e));
    }
    return true;
}

double as_double(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

const std::uint64_t unbounded = ~0ULL;

// Distance in units in the last place, counting across zero (the two zeros
// are one apart); unbounded for a NaN against a number.
std::uint64_t ulp_distance(std::uint64_t a, std::uint64_t b)
{
    if (std::isnan(as_double(a)) || std::isnan(as_double(b)))
        return unbounded;
    const std::uint64_t sign = 0x8000000000000000ULL;
    // Doubles in increasing order onto 0 .. 2^64-1.
    auto ordered = [sign](std::uint64_t x) { return (x & sign) ? ~x : x | sign; };
    std::uint64_t oa = ordered(a), ob = ordered(b);
    return oa > ob ? oa - ob : ob - oa;
}

std::string show_distance(std::uint64_t d)
{
    if (d == unbounded)
        return "NaN against a number";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%" PRIu64 " ulp", d);
    return buf;
}

std::string show(std::uint64_t b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (%016" PRIx64 ")", as_double(b), b);
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    bool report = argc == 4 && std::strcmp(argv[1], "--report") == 0;
    bool within = argc == 5 && std::strcmp(argv[1], "--within") == 0;
    std::uint64_t tolerance = 0;
    if (within) {
        char* end = nullptr;
        tolerance = std::strtoull(argv[2], &end, 10);
        within = *argv[2] != '\0' && *end == '\0';
    }
    if (argc != 3 && !report && !within) {
        std::cerr << "usage: dravik3_fingerprint_compare [--report | --within N] EXPECTED ACTUAL\n";
        return 2;
    }
    bool exact = !report && !within;
    const char* expected_path = argv[argc - 2];
    const char* actual_path = argv[argc - 1];
    std::vector<Entry> expected, actual;
    if (!read_list(expected_path, expected) || !read_list(actual_path, actual))
        return 2;
    if (expected.size() != actual.size()) {
        std::cerr << expected_path << " has " << expected.size() << " entries, " << actual_path << " "
                  << actual.size() << ": the lists were made by different fingerprint programs\n";
        return 2;
    }

    std::map<std::string, std::size_t> per_operation;
    std::size_t differing = 0, beyond = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Entry &e = expected[i], &a = actual[i];
        if (e.what != a.what) {
            std::cerr << "entry " << i + 1 << " asks \"" << e.what << "\" in " << expected_path << " but \""
                      << a.what << "\" in " << actual_path << ": the lists were made by different fingerprint programs\n";
            return 2;
        }
        if (e.bits == a.bits)
            continue;
        ++differing;
        ++per_operation[e.what.substr(0, e.what.find(' '))];
        std::uint64_t distance = ulp_distance(e.bits, a.bits);
        if (distance > tolerance)
            ++beyond;
        if (exact && differing > shown_in_exact_mode)
            continue;
        std::cout << e.what << ": expected " << show(e.bits) << ", got " << show(a.bits) << ", "
                  << show_distance(distance) << (within && distance > tolerance ? " (beyond the tolerance)" : "")
                  << "\n";
    }
    if (exact && differing > shown_in_exact_mode)
        std::cout << "... (the first " << shown_in_exact_mode << " shown; --report lists all)\n";
    std::cout << differing << " of " << expected.size() << " results differ";
    const char* separator = ": ";
    for (const auto& [operation, count] : per_operation) {
        std::cout << separator << operation << " " << count;
        separator = ", ";
    }
    std::cout << "\n";
    if (within)
        std::cout << beyond << " of them by more than " << tolerance << " ulp\n";
    return report || beyond == 0 ? 0 : 1;
}
