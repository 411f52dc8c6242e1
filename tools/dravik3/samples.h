// Built-in samples from the published literature.
#ifndef DRAVIK3_TOOL_SAMPLES_H
#define DRAVIK3_TOOL_SAMPLES_H

namespace dravik3_tool {

// Fatigue lives, in millions of revolutions, of 23 deep-groove ball
// bearings: J. Lieblein and M. Zelen, "Statistical investigation of the
// fatigue life of deep-groove ball bearings", Journal of Research of the
// National Bureau of Standards 57(5), 273-316 (1956).
inline constexpr const char* bearings_description =
    "built-in sample: fatigue lives of 23 ball bearings, millions of revolutions (Lieblein and Zelen, 1956)";
inline constexpr const char* bearings_csv =
    "17.88\n28.92\n33.00\n41.52\n42.12\n45.60\n48.48\n51.84\n51.96\n54.12\n55.56\n67.80\n"
    "68.64\n68.64\n68.88\n84.12\n93.12\n98.64\n105.12\n105.84\n127.92\n128.04\n173.40\n";

// Cumulative failure times, in hours, of a system in a 620-hour
// development test with 22 failures: the worked Crow-AMSAA example of the
// U.S. Department of Defense handbook MIL-HDBK-189, Reliability Growth
// Management.
inline constexpr const char* growth_description =
    "built-in sample: 22 cumulative failure times, hours, of a development test (MIL-HDBK-189 example)";
inline constexpr const char* growth_csv =
    "2.7\n10.3\n12.5\n30.6\n57\n61.3\n80\n109.5\n125\n128.6\n143.8\n167.9\n229.2\n296.7\n320.6\n328.2\n"
    "366.2\n396.7\n421.1\n438.2\n501.2\n620\n";

} // namespace dravik3_tool

#endif
