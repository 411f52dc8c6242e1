// The command-line tool's path from CSV bytes to its reports: the strict
// reader (with column choices taken from the first byte), the fits through
// the analysis library, the
// table and the JSON report with its points, and the growth fit. Bad data
// may only end in the tool's DataError or UsageError; the JSON must parse
// as UTF-8 JSON and no report may print a NaN. The plots are drawn too
// when built with DRAVIK3_FUZZ_PLOTS.
#include "fuzz_support.h"

#include "paper.h"
#include "fit_report.h"
#include "fitting.h"
#include "life_data.h"
#include "output.h"
#if DRAVIK3_FUZZ_PLOTS
#include "plot.h"
#include "plot_model.h"

#include <dravik3/error.h>
#include <dravik3/growth.h>
#endif

#include <dravik3/error.h>
#include <dravik3/fit.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace dravik3_fuzz;
using namespace dravik3_tool;

namespace {

// Large counts are the memory check's business, not the fuzzer's.
constexpr std::int64_t max_fuzz_units = 4096;

void check_report(const std::string& table, const std::string& json)
{
    // After the first line, which shows the source's name.
    DRAVIK3_FUZZ_CHECK(table.find("nan", table.find('\n')) == std::string::npos);
    nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    DRAVIK3_FUZZ_CHECK(!parsed.is_discarded());
}

void fit_path(const std::string& text, const ColumnChoice& choice)
{
    LifeData data = parse_life_data(text, choice);
    DRAVIK3_FUZZ_CHECK(data.failures + data.suspensions > 0);
    if (data.failures < 2 || data.failures + data.suspensions > max_fuzz_units)
        return;
    SampleReport report;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.censored_failures = data.censored_failures;
    report.source = text.substr(0, 16); // any bytes, as a file name may be
    report.layout = data.layout;
    dravik3::LifeData life = analysis_data(data);
    DRAVIK3_FUZZ_CHECK(life.units() == report.failures + report.suspensions);
    const bool intervals = !data.intervals.empty();
    FitChoice fits;
    fits.models = {dravik3::Model::weibull2, dravik3::Model::weibull3, dravik3::Model::exponential,
                   dravik3::Model::normal, dravik3::Model::lognormal};
    ReportSettings settings;
    settings.options = fits.options;
    try {
        report.set = fit_models(std::move(life), fits);
    } catch (const dravik3::Error&) {
        return; // data rank regression cannot take; the tool reports it as a data error
    }
    for (const dravik3::Ranked& r : report.set.ranked)
        if (r.usable) {
            DRAVIK3_FUZZ_CHECK(std::isfinite(r.fit.r));
            for (const dravik3::Estimate& e : r.fit.b_lives)
                DRAVIK3_FUZZ_CHECK(std::isfinite(e.value));
        }
    if (!intervals) {
        try {
            report.points = ranked_points(report.set.data);
        } catch (const dravik3::Error&) {
            return; // the units cannot be ranked; the tool reports it as a data error
        }
        DRAVIK3_FUZZ_CHECK(static_cast<std::int64_t>(report.points.size()) == report.failures + report.suspensions);
        for (std::size_t i = 1; i < report.points.size(); ++i)
            DRAVIK3_FUZZ_CHECK(report.points[i - 1].time <= report.points[i].time);
    }
    std::vector<SampleReport> reports{report};
    check_report(fit_table(reports, settings), fit_json(reports, settings));
#if DRAVIK3_FUZZ_PLOTS
    // The tool's own plot model, bands included.
    bool any = false;
    for (const dravik3::Ranked& r : report.set.ranked)
        any = any || r.usable;
    if (any) {
        try {
            (void)probability_plot_svg(std::vector<PlotSample>{plot_sample(report, settings, true, "fuzz")},
                                       PlotOptions{});
        } catch (const PlotError&) {
            // a plot the drawing refuses, with its reason
        } catch (const dravik3::Error&) {
            // bounds the library cannot give for these data
        }
    }
#endif
}

void growth_path(const std::string& text, bool intervals, const ColumnChoice& choice)
{
    GrowthData data = parse_growth_data(text, intervals, choice);
    if (data.times.size() > static_cast<std::size_t>(max_fuzz_units))
        return;
    GrowthReport report;
    report.source = "fuzz";
    report.suspensions = data.suspensions;
    report.failures = static_cast<std::int64_t>(data.times.size());
    report.last_failure = data.times.back();
    report.show_duane = report.show_crow = true;
    try {
        report.duane = dravik3::duane_fit(data.times);
    } catch (const dravik3::Error&) {
    }
    try {
        report.crow = dravik3::crow_amsaa_fit(data.times);
    } catch (const dravik3::Error&) {
    }
    check_report(growth_table(report), growth_json(report));
#if DRAVIK3_FUZZ_PLOTS
    if (report.crow) {
        GrowthPlot plot;
        plot.points = cumulative_mtbf_points(data.times);
        set_crow_curves(plot, report.crow->lambda, report.crow->beta);
        (void)growth_plot_svg(plot);
    }
#endif
}

template <class F>
void allowing_data_errors(F&& f)
{
    try {
        f();
    } catch (const DataError& e) {
        DRAVIK3_FUZZ_CHECK(std::string(e.what()).size() < 2000); // echoes are bounded
    } catch (const UsageError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StdoutProbe::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    auto mode = bytes.take<std::uint8_t>();
    ColumnChoice choice;
    // Low bits: which column options are given, as numbers or as names.
    const char* names[] = {"time", "state", "count", "hours"};
    if (mode & 1U)
        choice.time = (mode & 8U) ? names[(mode >> 4) & 3U] : std::to_string(1 + ((mode >> 4) & 3U));
    if (mode & 2U)
        choice.state = (mode & 8U) ? "state" : std::to_string(1 + ((mode >> 6) & 3U));
    if (mode & 4U)
        choice.count = "3";
    std::string text = bytes.rest();
    allowing_data_errors([&] { fit_path(text, choice); });
    StdoutProbe::reset();
    allowing_data_errors([&] { growth_path(text, (mode & 0x80U) != 0, choice); });
    StdoutProbe::reset();
    return 0;
}
