// Every operation called from several threads at once, on data the threads
// do not share, gives the sequential results; concurrent failure reports
// arrive whole.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

using namespace dravik3_test;
using namespace Quorvel;

namespace {

using Fingerprint = std::vector<std::uint64_t>;

// One job: a call (or a few) whose results are summed up as bit patterns.
// A thrown int or bad_alloc is part of the fingerprint.
struct Job {
    const char* name;
    // Called from several threads at once on the same Job, so it must build its own data on every
    // call and hold nothing that it changes.
    std::function<Fingerprint()> run;
};

// Bit patterns let a NaN result equal itself and make a difference in the last bit count.
Fingerprint of(std::initializer_list<double> values)
{
    Fingerprint f;
    for (double v : values)
        f.push_back(bits(v));
    return f;
}

// Turns the two expected throws into values that can be compared. Any other exception passes
// through, and on a pool thread that ends the program.
Fingerprint guarded(const std::function<Fingerprint()>& f)
{
    try {
        return f();
    } catch (int v) {
        return {0xD0D0u, static_cast<std::uint64_t>(v)};
    } catch (const std::bad_alloc&) {
        return {0xBADA110Cu};
    }
}

// A generator of its own, seeded by the caller, gives the same data on every call without shared
// state. The standard leaves the distribution's algorithm open, so the numbers may differ between
// libraries; they are compared only within one run.
std::vector<double> sample_of(int seed, int n)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    std::weibull_distribution<double> life(1.7, 120.0);
    std::vector<double> s(static_cast<size_t>(n));
    for (auto& v : s)
        v = life(rng);
    // Sorted before the signs are set, so the sample ascends by absolute value with the
    // suspensions in their places. Sorting afterwards would move them all to the front.
    std::sort(s.begin(), s.end());
    // Every fifth value from index 3 becomes a suspension: 80 of 400, or 60 of 300.
    for (size_t i = 3; i < s.size(); i += 5)
        s[i] = -s[i]; // suspensions
    return s;
}

// Exactly two of these jobs print a domain error and one reports an allocation failure. The report
// counts at the end of the test rest on that, so a further job that reports must change them too.
std::vector<Job> jobs()
{
    std::vector<Job> j;
    j.push_back({"normal", [] {
                     return of({Dravik3StatFuncs::NormalP(0.3, 0, 1), Dravik3StatFuncs::NormalCDF(-1.2, 0.5, 2),
                                Dravik3StatFuncs::NormalInvCDF(0.123, 1, 3),
                                Dravik3StatFuncs::LogNormalP(2.5, 0.1, 0.7),
                                Dravik3StatFuncs::LogNormalCDF(2.5, 0.1, 0.7),
                                Dravik3StatFuncs::LogNormalInvCDF(0.77, 0.1, 0.7)});
                 }});
    j.push_back({"exponential and Weibull", [] {
                     return of({Dravik3StatFuncs::ExpP(1.5, 0.4), Dravik3StatFuncs::ExpCDF(1.5, 0.4),
                                Dravik3StatFuncs::ExpInvCDF(0.4, 0.4), Dravik3StatFuncs::WeibullP(80, 1.5, 100),
                                Dravik3StatFuncs::WeibullCDF(80, 1.5, 100),
                                Dravik3StatFuncs::WeibullInvCDF(0.5, 1.5, 100),
                                Dravik3StatFuncs::WeibullMean(100, 1.5), Dravik3MathFuncs::WeibullMean(10, 3),
                                Dravik3StatFuncs::Gammln(7.25)});
                 }});
    j.push_back({"domain error", [] { return guarded([] { return of({Dravik3StatFuncs::NormalP(0, 0, -1)}); }); }});
    // A shape of -0.5 gives the gamma function the argument 1 + 1/(-0.5) = -1, so the error is
    // raised inside gammln and not by a check on the mean's own arguments.
    j.push_back({"domain error in a kernel",
                 [] { return guarded([] { return of({Dravik3StatFuncs::WeibullMean(1, -0.5)}); }); }});
    j.push_back({"allocation failure", [] {
                     return guarded([] {
                         double a = 0, b = 0, c = 0, d = 0;
                         // The count of -1 makes the allocation fail. Its report goes to the debug
                         // channel, apart from the domain errors on standard output.
                         Dravik3MathFuncs::RGrowthFit(nullptr, -1, &a, &b, &c, &d);
                         return of({a});
                     });
                 }});
    j.push_back({"not implemented", [] {
                     try {
                         Dravik3StatFuncs::WeibullRan(1, 1);
                     } catch (const std::runtime_error& e) {
                         // The length of the message stands for the throw; a call that returned
                         // would give an empty fingerprint.
                         return Fingerprint{std::strlen(e.what())};
                     }
                     return Fingerprint{};
                 }});
    for (int code = 1; code <= 3; ++code)
        j.push_back({"fitDistribution", [code] {
                         // The code is captured by value, because the job runs long after the loop
                         // that made it has ended.
                         std::vector<double> s = sample_of(code, 400);
                         double a, b, r, u = 0;
                         Dravik3MathFuncs::fitDistribution(s.data(), 400, code, &a, &b, &r, 2, &u);
                         double c, d, e;
                         Dravik3MathFuncs::fitDistribution(s.data(), 400, code, &c, &d, &e, 1, &u);
                         return of({a, b, r, c, d, e});
                     }});
    j.push_back({"ranks, screening, least squares and direct fits", [] {
                     std::vector<double> s = sample_of(11, 300), ranks(300), failures(300);
                     // The ranks must be filled first: the least squares and the three direct fits
                     // below all read them.
                     Dravik3MathFuncs::calcBarnerdsRanks(s.data(), 300, ranks.data());
                     int m = Dravik3MathFuncs::GetPositiveElement(s.data(), 300, failures.data());
                     double a, b, r, p, q, t, x, y, z;
                     Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, failures.data(), ranks.data(), m, &a, &b, &r);
                     Dravik3MathFuncs::NormalRRFit(1, s.data(), 300, ranks.data(), &p, &q, &t);
                     Dravik3MathFuncs::WeibullRRFit(2, s.data(), 300, ranks.data(), &x, &y, &z);
                     double l1, l2, l3;
                     Dravik3MathFuncs::LogNormalRRFit(2, s.data(), 300, ranks.data(), &l1, &l2, &l3);
                     return of({static_cast<double>(Dravik3MathFuncs::PositiveNumber(s.data(), 300)), ranks[0],
                                ranks[m - 1], a, b, r, p, q, t, x, y, z, l1, l2, l3});
                 }});
    j.push_back({"growth", [] {
                     // Element 0 is a filler, so the 200 data values sit at x[1] to x[200] and the
                     // vector is one longer than the count passed.
                     std::vector<double> x = {0};
                     for (int i = 1; i <= 200; ++i)
                         x.push_back(1.0 + (i % 7) * 0.5 + i * 0.01);
                     double a, b, c, d;
                     Dravik3MathFuncs::RGrowthFit(x.data(), 200, &a, &b, &c, &d);
                     return of({a, b, c, d});
                 }});
    j.push_back({"method rule and routines", [] {
                     int out = 0;
                     int s = Dravik3MathFuncs::SumOut(2147483647, 5, &out);
                     char text[32] = "abc", copy[32];
                     char* where = copy;
                     Dravik3MathFuncs::CharTest(text, &where);
                     Dravik3Core::ShipSpare(1);
                     Dravik3Util::sortdblArray(1);
                     return of({static_cast<double>(Dravik3MathFuncs::Select(30, 3, 0.9, 0.5, 0.4)),
                                Dravik3MathFuncs::Add(1.25, 2.5), static_cast<double>(s),
                                static_cast<double>(out), static_cast<double>(std::strlen(copy))});
                 }});
    j.push_back({"sorting", [] {
                     std::vector<double> d = sample_of(5, 500);
                     // A NaN compares false with everything, so it has no place in the order; the
                     // sort must still treat it the same way in every thread.
                     d[7] = std::numeric_limits<double>::quiet_NaN();
                     AlgTools::Sort_Double(d.data(), 500);
                     std::vector<int> k(300);
                     // 7919 and 301 share no factor, so the 300 keys are all different and
                     // scattered over -150 to 150, with no ties to settle.
                     for (int i = 0; i < 300; ++i)
                         k[static_cast<size_t>(i)] = (i * 7919) % 301 - 150;
                     AlgTools::Sort_Int(k.data(), 300);
                     return of({d[0], d[250], d[498], static_cast<double>(k[0]), static_cast<double>(k[299])});
                 }});
    j.push_back({"paths", [] {
                     std::string p = FileTools::File_FileName_AddIndex("C:\\data\\run.log", -7);
                     std::string q = FileTools::Path_AddBackSlash("  C:\\x ");
                     std::string r = FileTools::Trim("\t a \n") + FileTools::File_GetFileExt("a.b.c") +
                                     FileTools::File_GetFilePath("C:\\d\\e") + FileTools::File_GetFileName("C:\\d\\e") +
                                     FileTools::File_GetFileNameWithoutExt("x.y") +
                                     FileTools::File_FileName_AddSuffix("a.b", "_s");
                     // The parentheses make a vector of that many ones, not a vector of two
                     // numbers: the hash is held in the length, which the comparison of
                     // fingerprints checks as well.
                     Fingerprint f(std::hash<std::string>{}(p + q + r) % 1000003, 1);
                     f.push_back(FileTools::File_Exist(".") ? 1 : 0);
                     return f;
                 }});
    return j;
}

TEST(Concurrency, EveryOperationFromEightThreadsGivesTheSequentialResults)
{
    const std::vector<Job> all = jobs();
    std::vector<Fingerprint> expected;
    // Captured from before the sequential pass, which prints its reports too; it is the 1 added to
    // the number of passes below.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto& job : all)
        expected.push_back(job.run());

    const int threads = 8, rounds = 25;
    // One counter for each thread, written by that thread alone and read after the join, so no
    // lock is needed.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round)
                for (size_t i = 0; i < all.size(); ++i) {
                    // Each thread starts at a different job, so different operations overlap: of
                    // the 14 jobs, thread 3 runs 3 to 13 and then 0 to 2.
                    size_t k = (i + static_cast<size_t>(t)) % all.size();
                    if (all[k].run() != expected[k])
                        ++mismatches[static_cast<size_t>(t)];
                }
        });
    // Every thread must have finished before the captured output is taken, or late reports would
    // be missing from the counts.
    for (auto& th : pool)
        th.join();
    std::string debug = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;

    // Two domain errors per pass, one allocation failure per pass.
    const int passes = threads * rounds + 1;
    std::istringstream lines(out);
    std::string line;
    int errors = 0, positions = 0;
    while (std::getline(lines, line)) {
        // A domain error is two lines, and the second must follow its first directly. A report
        // from another thread slipping in between breaks the pair and fails here.
        if (line.rfind("ERROR: ", 0) == 0) {
            ++errors;
            EXPECT_TRUE(line == "ERROR: bad sig in Normaldist" || line == "ERROR: bad arg in gammln") << line;
            // Fatal, because without a second line there is nothing left to check.
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line.rfind("     in file ", 0), 0u) << line;
            ++positions;
        } else {
            ADD_FAILURE() << "torn report line: " << line;
        }
    }
    // With 8 threads of 25 rounds and the sequential pass there are 201 passes, so 402 of each
    // line. A lost report shows here even when every line that arrived is whole.
    EXPECT_EQ(errors, 2 * passes);
    EXPECT_EQ(positions, 2 * passes);
#if !defined(_WIN32)
    // The three strings of concurrent reports may interleave, but every
    // string arrives whole.
    std::istringstream dlines(debug);
    int heads = 0, paths = 0, numbers = 0;
    // An allocation failure sends three strings: the message, the source path and a line number.
    // They are counted by kind and not as groups, since their order across threads is not fixed.
    while (std::getline(dlines, line)) {
        if (line == "mem alloc failure")
            ++heads;
        else if (ends_with(line, "source/dravik3_math.cpp"))
            ++paths;
        else if (all_digits(line))
            ++numbers;
        else
            ADD_FAILURE() << "torn debug string: " << line;
    }
    // One failure in each pass, so 201 of each string.
    EXPECT_EQ(heads, passes);
    EXPECT_EQ(paths, passes);
    EXPECT_EQ(numbers, passes);
#endif
}

} // namespace
