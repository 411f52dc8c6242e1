// Text and JSON reports of the life-data fits of one or more samples.
#ifndef DRAVIK3_TOOL_FIT_REPORT_H
#define DRAVIK3_TOOL_FIT_REPORT_H

#include "command.h"
#include "fitting.h"
#include "output.h"

#include <dravik3/fit.h>

#include <cstddef>
#include <string>
#include <vector>

namespace dravik3_tool {

struct SampleReport {
    std::string source;
    std::string layout;
    long long failures = 0, suspensions = 0;
    long long censored_failures = 0;     // left- or interval-censored, of the failures
    long long zero_suspensions = 0;      // suspended at time 0: no information, but counted as units
    FitSet set;
    std::vector<PlottedPoint> points;     // JSON: every unit with its median rank (rank regression's data)
    std::vector<IntervalGroup> intervals; // JSON: the interval rows as read
    bool with_kaplan_meier = false;
    std::vector<dravik3::KaplanMeierStep> kaplan_meier;
};

struct ReportSettings {
    dravik3::FitOptions options;
    bool bounds = false; // bounds on parameters and B lives were asked for (or are the method's default)
    dravik3::Criterion criterion = dravik3::Criterion::r;
};

const char* criterion_name(dravik3::Criterion c); // "r", "loglik", "aicc", "bic", "ad"

// One section per sample.
std::string fit_table(const std::vector<SampleReport>& samples, const ReportSettings& settings);
// One object as before for one sample; {"samples": [...]} for several.
std::string fit_json(const std::vector<SampleReport>& samples, const ReportSettings& settings);

// The per-unit listing of a one-sample JSON report, its "points" member,
// which fit_json writes last: the report without it is
// report.substr(0, at) + "}\n". npos for a report of several samples (or
// of another form).
std::size_t fit_json_points_at(const std::string& report);

// The labels of a one-sample JSON report's values by their places in it,
// in the text report's words: "method" (the method's sentence),
// "ranked_by", and of each fit "fits.N.distribution", its parameters
// ("fits.0.parameters.scale": "scale \xce\xb7"), B lives, criteria and
// bounds ("fits.N.bounds": their sentence); "kaplan_meier" and its
// columns ("kaplan_meier.at_risk"). Empty for a report of several samples.
ReportLabels fit_json_labels(const std::string& report, const ReportSettings& settings);

} // namespace dravik3_tool

#endif
