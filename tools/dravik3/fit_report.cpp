/*
 * Turns finished fits into a text report or JSON, and gives the labels that match the JSON's
 * values. fit_table writes a header for each sample, then the rank-regression or likelihood tables
 * according to the method in the settings. fit_json builds the same results as objects and appends
 * the per-unit points last as raw text. fit_json_points_at finds that tail again, so that
 * fit_json_labels can parse the report without it. The member names and their order written by
 * sample_json are therefore a contract with both of these functions. No state is kept between
 * calls beyond the constant word tables.
 */
#include "csv.h"
#include "fit_report.h"

#include "report_text.h"

#include <dravik3/error.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

namespace dravik3_tool {
namespace {

using report_text::Json;
using report_text::g;
using report_text::life_text;
using report_text::number;
using report_text::plural;
using report_text::width_of;
using report_text::dump;
using dravik3::Model;

// Pads by width_of rather than by size(), because labels such as "r²" hold more bytes than
// characters.
std::string pad(const std::string& s, std::size_t width)
{
    // The comparison comes first because the difference is unsigned: a text wider than the column
    // would otherwise ask for a huge number of spaces. Such a text is returned whole, not cut.
    return s + std::string(width > width_of(s) ? width - width_of(s) : 0, ' ');
}

// A parameter's label in the table of estimates, from the model table.
std::string symbol(Model m, const std::string& name)
{
    // A name that the model table does not know is shown as it stands, so a missing entry costs
    // only the label and not the row.
    const dravik3::ParameterInfo* p = dravik3::info_of(m).parameter(name);
    return p != nullptr ? p->label : name;
}

// A B life's label in the table of estimates: "B10 life".
std::string b_life_label(const std::string& name)
{
    return name + " life";
}

// The words of the goodness-of-fit criteria, by their JSON keys, as the
// tables head their columns.
struct CriterionWord {
    const char* key;
    const char* label;
};
// The keys must stay equal to the members that fit_object writes, since sample_labels looks each
// of them up in a fit's object.
const CriterionWord criterion_words[] = {{"r", "r"},   {"r2", "r\xc2\xb2"}, {"loglik", "loglik"},
                                         {"aicc", "AICc"}, {"bic", "BIC"}, {"ad", "AD"}};

// An unknown key is returned as its own label, so the result may point at the argument and must
// not outlive it. The callers here pass literals.
const char* word(const char* key)
{
    for (const CriterionWord& w : criterion_words)
        if (std::string_view(key) == w.key)
            return w.label;
    return key;
}

// The Kaplan-Meier table's columns: the JSON key of each and its heading.
const CriterionWord kaplan_meier_columns[] = {{"time", "time"},         {"at_risk", "at risk"},
                                              {"failed", "failed"},     {"reliability", "reliability"},
                                              {"se", "std. error"},     {"lower", "lower"},
                                              {"upper", "upper"}};

// A missing name gives NaN and not an error, so callers that list names by hand still get a value
// to write.
double value_of(const dravik3::Fit& f, const char* name)
{
    for (const dravik3::Estimate& e : f.parameters)
        if (e.name == name)
            return e.value;
    return std::nan("");
}

// The parameters column of the rank-regression table, in the model table's
// order of display: "scale η = 80.97, shape β = 2.248"; the parameters of
// ln t after the others, in parentheses: "(log scale μ = 4.15, σ = 0.52)".
std::string parameter_text(const dravik3::Fit& f)
{
    const dravik3::ModelInfo& info = dravik3::info_of(f.model);
    std::string plain, logs;
    // display_order holds indices into info.parameters, so the text can follow another order than
    // the estimates. Each parameter goes to one of two lists, and a list's first entry takes no
    // comma.
    for (std::size_t i : info.display_order) {
        const dravik3::ParameterInfo& p = info.parameters[i];
        std::string& out = p.log_scale ? logs : plain;
        out += (out.empty() ? "" : ", ") + std::string(p.summary) + " = " + g(value_of(f, p.name));
    }
    if (logs.empty())
        return plain;
    return plain + (plain.empty() ? "" : " ") + "(log scale " + logs + ")";
}

std::string sides_text(dravik3::Sides s)
{
    switch (s) {
    case dravik3::Sides::two_sided: return "two-sided";
    case dravik3::Sides::lower: return "one-sided lower";
    case dravik3::Sides::upper: return "one-sided upper";
    }
    return "";
}

// With level 0.9, two-sided and Fisher bounds this reads "90 % two-sided Fisher-matrix bounds".
// The same words serve the method line and the label of the JSON bounds.
std::string bound_text(const ReportSettings& s)
{
    return report_text::percent_text(s.options.level) + " % " + sides_text(s.options.sides) + " " +
           (s.options.bounds == dravik3::BoundType::fisher ? "Fisher-matrix" : "likelihood-ratio") + " bounds";
}

std::string method_text(const ReportSettings& s)
{
    // Only the likelihood branch mentions bounds, and only when they were asked for. The
    // rank-regression sentence names the axis and the rank method instead.
    if (s.options.method == dravik3::Method::likelihood)
        return std::string("maximum likelihood") + (s.bounds ? ", " + bound_text(s) : "");
    return std::string(s.options.regression == dravik3::Regression::on_x ? "rank regression on X"
                                                                         : "rank regression on Y") +
           ", median ranks by Johnson's adjusted ranks and Benard's approximation";
}

std::string ranked_by(dravik3::Criterion c)
{
    switch (c) {
    case dravik3::Criterion::r: return "the correlation coefficient r of the probability plot";
    case dravik3::Criterion::loglik: return "the log-likelihood (largest first)";
    case dravik3::Criterion::aicc: return "AICc (smallest first)";
    case dravik3::Criterion::bic: return "BIC (smallest first)";
    case dravik3::Criterion::anderson_darling: return "the Anderson-Darling statistic (smallest first)";
    }
    return "";
}

// "Ranked by AICc (smallest first)."
std::string ranked_text(dravik3::Criterion c)
{
    return "Ranked by " + ranked_by(c) + ".";
}

// "Kaplan-Meier estimate, 90 % two-sided bounds (Greenwood, log scale)"
std::string kaplan_meier_heading(const ReportSettings& settings)
{
    return "Kaplan-Meier estimate, " + report_text::percent_text(settings.options.level) +
           " % two-sided bounds (Greenwood, log scale" +
           (settings.options.sides != dravik3::Sides::two_sided ? "; two-sided whatever --sides says" : "") + ")";
}

// A parameter's label as the method's table shows it: the table of
// estimates' label for a likelihood fit; for rank regression the one-line
// summary's ("std. dev. σ"), or the full label for a parameter of ln t,
// which the summary shows apart.
std::string parameter_label(Model m, const std::string& name, dravik3::Method method)
{
    const dravik3::ParameterInfo* p = dravik3::info_of(m).parameter(name);
    if (p == nullptr)
        return name;
    // The summary is taken only when all three conditions hold. An empty summary falls back to the
    // full label, so a parameter never ends up with a blank one.
    return method == dravik3::Method::rank_regression && !p->log_scale && *p->summary != '\0' ? p->summary : p->label;
}

// A bound that is not a finite number is the open end of a one-sided
// interval, or else a closed end that overflowed the range of doubles (it
// is shown as "overflow", never as inf).
bool overflowed(double bound, bool upper_end, dravik3::Sides sides)
{
    // A lower one-sided interval leaves the upper end open, and an upper one leaves the lower end
    // open. With Sides::lower an infinite upper end is thus expected, while an infinite lower end
    // counts as overflow. NaN at a closed end counts too.
    bool open = upper_end ? sides == dravik3::Sides::lower : sides == dravik3::Sides::upper;
    return !open && !std::isfinite(bound);
}

// The end is open: a one-sided interval's other end, or a likelihood-ratio
// bound whose profile never falls to its limit on that side.
bool open_end(const dravik3::Estimate& e, bool upper_end, dravik3::Sides sides)
{
    // Unlike overflowed, this also looks at the estimate's own flags, which mark a single end open
    // even in a two-sided interval.
    return upper_end ? sides == dravik3::Sides::lower || e.open_upper : sides == dravik3::Sides::upper || e.open_lower;
}

bool any_overflow(const dravik3::Fit& f)
{
    // The open flags are tested before overflowed, which knows only the sides: an open
    // likelihood-ratio end would otherwise bring up the overflow note although the table shows no
    // "overflow".
    for (const auto* list : {&f.parameters, &f.b_lives})
        for (const dravik3::Estimate& e : *list)
            if (e.has_bounds && ((!e.open_lower && overflowed(e.bounds.lower, false, f.sides)) ||
                                 (!e.open_upper && overflowed(e.bounds.upper, true, f.sides))))
                return true;
    return false;
}

std::string interval_text(const dravik3::Estimate& e, dravik3::Sides sides)
{
    if (!e.has_bounds)
        return "";
    // An open end prints whatever value the library stored there. Only a closed end that is not
    // finite becomes the word "overflow", by the same test as in any_overflow, so the word and the
    // note appear together.
    auto end = [&](double v, bool upper) {
        const bool open = upper ? e.open_upper : e.open_lower;
        return !open && overflowed(v, upper, sides) ? std::string("overflow") : g(v);
    };
    return "[" + end(e.bounds.lower, false) + ", " + end(e.bounds.upper, true) + "]";
}

// A criterion that is not a finite number (AICc with no more units than
// parameters + 1) is shown as "-", as in JSON it is null.
std::string criterion_text(double v)
{
    return std::isfinite(v) ? g(v) : "-";
}

std::string ad_text(const dravik3::Fit& f)
{
    // The flag decides and not the value, so a statistic that was not computed cannot appear as a
    // number.
    return f.has_anderson_darling ? g(f.anderson_darling) : "-";
}

// Columns as wide as their widest entry; a short row (a problem) runs on.
void print_rows(std::ostringstream& out, const std::vector<std::vector<std::string>>& rows,
                std::vector<std::size_t> widths)
{
    // Only rows with a cell for every column are measured, so a long "no fit" message does not
    // stretch the column it starts in. The last column is left out because it is never padded. The
    // widths passed in act as minimums.
    for (const auto& row : rows)
        if (row.size() == widths.size())
            for (std::size_t c = 0; c + 1 < row.size(); ++c)
                widths[c] = std::max(widths[c], width_of(row[c]));
    for (const auto& row : rows) {
        std::string line;
        // The extra 1 is the gap between columns: a width of 10 gives 11 places. The last cell is
        // written as it is.
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? pad(row[c], widths[c] + 1) : row[c];
        // Empty last cells would leave the padding of the cells before them at the line's end.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << "\n";
    }
}

void rank_regression_table(std::ostringstream& out, const SampleReport& s)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head = {"", "distribution", word("r"), word("r2")};
    // The B-life headings come from the first usable fit, as a failed one has no results to name.
    // The rows rely on every usable fit holding the same B lives in the same order. With no usable
    // fit these columns are left out.
    const dravik3::Fit* any = nullptr;
    for (const dravik3::Ranked& r : s.set.ranked)
        if (r.usable) {
            any = &r.fit;
            break;
        }
    if (any != nullptr)
        for (const dravik3::Estimate& b : any->b_lives)
            head.push_back(b.name);
    head.emplace_back("parameters");
    rows.push_back(head);
    int rank = 0;
    for (const dravik3::Ranked& r : s.set.ranked) {
        ++rank;
        if (!r.usable) {
            // Three cells are always fewer than the heading's five or more, so print_rows treats
            // this as a short row and lets the problem run on from the r column.
            rows.push_back({std::to_string(rank), title_of(r.model), "no fit: " + r.problem});
            continue;
        }
        // The cells must follow the order of the heading: rank, title, r, r², the B lives, then
        // the parameters.
        std::vector<std::string> row = {std::to_string(rank), title_of(r.model), g(r.fit.r), g(r.fit.r * r.fit.r)};
        for (const dravik3::Estimate& b : r.fit.b_lives)
            row.push_back(life_text(b.value));
        row.push_back(parameter_text(r.fit));
        rows.push_back(row);
    }
    // The rank column as wide as the largest rank, which a short row (no fit) may hold.
    std::vector<std::size_t> widths = {std::to_string(s.set.ranked.size()).size(), 13, 9, 9};
    // There must be one width per heading, or print_rows measures no row. With two B lives the
    // heading has 7 cells: the 4 widths above, two of 10 added here, and the final 0.
    widths.resize(head.size() - 1, 10);
    widths.push_back(0);
    print_rows(out, rows, widths);

    out << "\n";
    rows.clear();
    rows.push_back({"", "distribution", word("loglik"), word("aicc"), word("bic"), word("ad")});
    rank = 0;
    // The second table counts failed fits but does not list them, so a model keeps its rank from
    // the first table. If the second of three fits failed, the ranks shown are 1 and 3.
    for (const dravik3::Ranked& r : s.set.ranked) {
        ++rank;
        if (r.usable)
            rows.push_back({std::to_string(rank), title_of(r.model), criterion_text(r.fit.loglik),
                            criterion_text(r.fit.aicc), criterion_text(r.fit.bic), ad_text(r.fit)});
    }
    // Reusing the first table's rank width lines up the distribution columns of the two tables.
    print_rows(out, rows, {widths.front(), 13, 10, 10, 10, 0});
    for (const dravik3::Ranked& r : s.set.ranked)
        if (r.usable && !r.fit.note.empty())
            out << "\n" << title_of(r.model) << ": " << r.fit.note << ".\n";
}

// Each model gets a block of its own with a line of criteria and a small table, since the interval
// beside each estimate would not fit into one row per model.
void likelihood_table(std::ostringstream& out, const SampleReport& s, const ReportSettings& settings)
{
    int rank = 0;
    bool first = true;
    for (const dravik3::Ranked& r : s.set.ranked) {
        ++rank;
        // The blank line goes before each block but the first, so it also separates a failed fit
        // from its neighbours and none is left at the end.
        if (!first)
            out << "\n";
        first = false;
        if (!r.usable) {
            out << rank << " " << title_of(r.model) << ": no fit: " << r.problem << "\n";
            continue;
        }
        const dravik3::Fit& f = r.fit;
        out << rank << " " << title_of(r.model) << "   " << word("loglik") << " " << criterion_text(f.loglik) << "   "
            << word("aicc") << " " << criterion_text(f.aicc) << "   " << word("bic") << " " << criterion_text(f.bic)
            << "   " << word("ad") << " " << ad_text(f) << "\n";
        std::vector<std::vector<std::string>> rows;
        // The empty first cell indents the table: its width of 1 and the column gap make two
        // spaces. The last cell stays in place without bounds, because print_rows needs four cells
        // to measure a row.
        rows.push_back({"", "", "estimate", settings.bounds ? "bounds" : ""});
        for (const dravik3::Estimate& e : f.parameters)
            rows.push_back({"", symbol(f.model, e.name), g(e.value), interval_text(e, f.sides)});
        for (const dravik3::Estimate& e : f.b_lives)
            rows.push_back({"", b_life_label(e.name), life_text(e.value), interval_text(e, f.sides)});
        print_rows(out, rows, {1, 12, 10, 0});
        // The note is given once per model, however many of its bounds overflowed.
        if (any_overflow(f))
            out << "  note: a bound shown as overflow lies beyond the largest double (1.8e308): the data are too "
                   "near the top of the range for it\n";
        if (!f.note.empty())
            out << "  note: " << f.note << "\n";
    }
}

void kaplan_meier_table(std::ostringstream& out, const SampleReport& s, const ReportSettings& settings)
{
    out << "\n" << kaplan_meier_heading(settings) << ":\n";
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head = {""};
    for (const CriterionWord& c : kaplan_meier_columns)
        head.emplace_back(c.label);
    rows.push_back(head);
    // The cells must keep the order of kaplan_meier_columns, from which the headings are taken.
    // With the indent they make eight, as many as the widths below.
    for (const dravik3::KaplanMeierStep& k : s.kaplan_meier)
        rows.push_back({"", g(k.time), std::to_string(k.at_risk), std::to_string(k.failed), g(k.reliability),
                        g(k.greenwood_se), g(k.bounds.lower), g(k.bounds.upper)});
    print_rows(out, rows, {1, 10, 8, 7, 11, 10, 10, 0});
}

// The sample's words in the header, shared with the labels of its values.
namespace words {
const char* const sample = "Sample";
const char* const units = "Units";
const char* const failures = "failures";
const char* const suspensions = "suspensions";
const char* const censored = "left- or interval-censored";
const char* const method = "Method";
} // namespace words

void sample_header(std::ostringstream& out, const SampleReport& s, const ReportSettings& settings)
{
    out << words::sample << ":  " << printable(s.source) << "\n";
    // Units are failures plus suspensions. The censored failures are already among the failures,
    // so they are named but not added: 7 failures, 2 of them censored, and 3 suspensions make 10
    // units.
    out << words::units << ":   " << s.failures + s.suspensions << " ("
        << plural(s.failures, "failure", words::failures);
    if (s.censored_failures > 0)
        out << ", of them " << s.censored_failures << " " << words::censored;
    out << ", " << plural(s.suspensions, "suspension", words::suspensions) << ")\n";
    if (s.zero_suspensions > 0)
        out << "Note:    " << plural(s.zero_suspensions, "suspension", "suspensions")
            << " at time 0 carry no information but count as units (in n, AICc and BIC); a one-column 0 is read as "
               "a suspension at 0 (the normal and Gumbel models, of any real time, do take them)\n";
    out << words::method << ":  " << method_text(settings) << "\n\n";
}

Json bounds_json(const dravik3::Fit& f)
{
    // Null stands for an interval that does not exist, and sample_labels tests for an object
    // before it reads any bounds.
    if (f.method != dravik3::Method::likelihood || f.level == 0)
        return nullptr;
    // The three settings share one object with the parameters and B lives. No estimate may be
    // named "level", "type" or "sides", or it would overwrite one, and sample_labels skips exactly
    // these three.
    Json b = {{"level", f.level}, {"type", dravik3::name_of(f.bound_type)}};
    switch (f.sides) {
    case dravik3::Sides::two_sided: b["sides"] = "two"; break;
    case dravik3::Sides::lower: b["sides"] = "lower"; break;
    case dravik3::Sides::upper: b["sides"] = "upper"; break;
    }
    // The open end of a one-sided interval is null (whether the library
    // writes it as an infinity or, for a positive quantity, as 0).
    // So is a likelihood-ratio bound open on its side.
    auto end = [&](const dravik3::Estimate& e, double v, bool upper_end) {
        // The open test must come first: overflowed does not see the estimate's flags and would
        // report an open likelihood-ratio end as "overflow".
        if (open_end(e, upper_end, f.sides))
            return Json(nullptr);
        return overflowed(v, upper_end, f.sides) ? Json("overflow") : number(v);
    };
    for (const auto* list : {&f.parameters, &f.b_lives})
        for (const dravik3::Estimate& e : *list)
            b[e.name] = e.has_bounds ? Json::array({end(e, e.bounds.lower, false), end(e, e.bounds.upper, true)})
                                     : Json(nullptr);
    return b;
}

Json fit_object(const dravik3::Ranked& r, std::size_t rank, const ReportSettings& settings)
{
    Json fit = {{"distribution", dravik3::name_of(r.model)}, {"rank", rank}};
    // A failed fit ends here with only its name, rank and problem. Readers must check "fit" before
    // they ask for parameters or criteria.
    if (!r.usable) {
        fit["fit"] = false;
        fit["problem"] = r.problem;
        return fit;
    }
    const dravik3::Fit& f = r.fit;
    fit["fit"] = true;
    Json p = Json::object();
    // The log-normal's moments of t first, as the tool has always written them.
    if (f.model == Model::lognormal)
        for (const char* name : {"mean", "sd", "mu", "sigma"})
            p[name] = number(value_of(f, name));
    else
        for (const dravik3::Estimate& e : f.parameters)
            p[e.name] = number(e.value);
    fit["parameters"] = p;
    // r and r² are written for rank regression alone, so a likelihood fit lacks these members
    // rather than holding null.
    if (f.method == dravik3::Method::rank_regression) {
        fit["r"] = number(f.r);
        fit["r2"] = number(f.r * f.r);
    }
    // B lives are members of the fit itself, beside the criteria. sample_labels tells them apart
    // by the capital B, which no fixed key here starts with.
    for (const dravik3::Estimate& e : f.b_lives)
        fit[e.name] = number(e.value);
    fit["method"] = dravik3::name_of(f.method);
    fit["loglik"] = number(f.loglik);
    fit["aicc"] = number(f.aicc);
    fit["bic"] = number(f.bic);
    fit["ad"] = f.has_anderson_darling ? number(f.anderson_darling) : Json(nullptr);
    fit["bounds"] = settings.bounds ? bounds_json(f) : Json(nullptr);
    if (!f.note.empty())
        fit["note"] = f.note;
    return fit;
}

// The sample's object, its points written one by one into the text (a
// document of millions of small objects would take many times its memory).
std::string sample_json(const SampleReport& s, const ReportSettings& settings)
{
    Json j;
    j["sample"] = {{"source", s.source},
                   {"layout", s.layout},
                   {"units", s.failures + s.suspensions},
                   {"failures", s.failures},
                   {"suspensions", s.suspensions}};
    if (s.censored_failures > 0)
        j["sample"]["censored_failures"] = s.censored_failures;
    if (s.zero_suspensions > 0)
        j["sample"]["suspensions_at_zero"] = s.zero_suspensions;
    if (settings.options.method == dravik3::Method::rank_regression)
        j["method"] = {{"regression", settings.options.regression == dravik3::Regression::on_x ? "x" : "y"},
                       {"ranks", "median (Johnson, Benard)"},
                       {"estimation", "rr"}};
    else
        j["method"] = {{"estimation", "mle"}, {"ranked_by", criterion_name(settings.criterion)}};
    Json fits = Json::array();
    // Ranks count from 1 while the places in the array count from 0, so "fits.0" holds rank 1.
    for (std::size_t i = 0; i < s.set.ranked.size(); ++i)
        fits.push_back(fit_object(s.set.ranked[i], i + 1, settings));
    j["fits"] = fits;
    if (s.with_kaplan_meier) {
        Json km = Json::array();
        for (const dravik3::KaplanMeierStep& k : s.kaplan_meier)
            km.push_back({{"time", number(k.time)},
                          {"at_risk", k.at_risk},
                          {"failed", k.failed},
                          {"reliability", number(k.reliability)},
                          {"se", number(k.greenwood_se)},
                          {"lower", number(k.bounds.lower)},
                          {"upper", number(k.bounds.upper)}});
        j["kaplan_meier"] = km;
    }
    // The points are spliced in as text, so the dumped object must end with its closing brace and
    // nothing after it. The brace is removed here and put back after the array is closed.
    std::string out = dump(j);
    out.pop_back(); // the closing brace
    out += ",\"points\":[";
    // One flag serves both loops, because units and interval rows share the array: the first
    // interval row needs a comma only if a point came before it.
    bool first = true;
    for (const PlottedPoint& p : s.points) {
        Json point = {{"time", number(p.time)}, {"median_rank", number(p.median_rank)}, {"failure", p.failure}};
        if (!first)
            out += ',';
        first = false;
        out += point.dump();
    }
    for (const IntervalGroup& row : s.intervals) {
        Json point = {{"lower", number(row.lower)}, {"upper", number(row.upper)}, {"count", row.count}};
        if (!first)
            out += ',';
        first = false;
        out += point.dump();
    }
    // fit_json_points_at expects this ending, with the newline that fit_json adds, and the opening
    // of the array above exactly as written.
    out += "]}";
    return out;
}

// The labels of the fits of one sample's report (its JSON, without its listing).
void sample_labels(ReportLabels& labels, const Json& sample, const ReportSettings& settings)
{
    labels.emplace_back("sample.source", words::sample);
    labels.emplace_back("sample.units", words::units);
    labels.emplace_back("sample.failures", words::failures);
    labels.emplace_back("sample.suspensions", words::suspensions);
    if (sample["sample"].contains("censored_failures"))
        labels.emplace_back("sample.censored_failures", words::censored);
    labels.emplace_back("method", method_text(settings));
    const Json& fits = sample["fits"];
    // A single fit has no ranking to explain, and fit_table leaves the sentence out under the same
    // condition.
    if (fits.size() > 1)
        labels.emplace_back("ranked_by", ranked_text(settings.criterion));
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const Json& fit = fits[i];
        const std::string at = "fits." + std::to_string(i) + ".";
        Model m{};
        // An absent or unknown distribution name makes the lookup throw. That fit is then passed
        // over without labels and the remaining ones keep their own index.
        try {
            m = dravik3::model_from_name(fit.value("distribution", std::string()));
        } catch (const dravik3::Error&) {
            continue;
        }
        labels.emplace_back(at + "distribution", title_of(m));
        labels.emplace_back(at + "rank", "rank");
        // A failed fit has no "parameters" or "bounds", and operator[] on a constant Json must not
        // be given an absent key.
        if (!fit.value("fit", false))
            continue;
        const std::string parameters_at = at + "parameters.";
        for (const auto& [name, value] : fit["parameters"].items())
            labels.emplace_back(parameters_at + name, parameter_label(m, name, settings.options.method));
        // The test for the key matters for r and r2, which only rank-regression fits hold.
        for (const CriterionWord& c : criterion_words)
            if (fit.contains(c.key))
                labels.emplace_back(at + c.key, c.label);
        // The capital letter picks out "B10" and passes over "bic" and "bounds". The length test
        // excludes a name that is just "B".
        for (const auto& [name, value] : fit.items())
            if (name.size() > 1 && name[0] == 'B')
                labels.emplace_back(at + name, b_life_label(name));
        const Json& bounds = fit["bounds"];
        if (!bounds.is_object())
            continue;
        labels.emplace_back(at + "bounds", bound_text(settings));
        labels.emplace_back(at + "bounds.level", "confidence level");
        const std::string bounds_at = at + "bounds.";
        // What remains after the three settings are the estimates. Parameters take their
        // likelihood labels here, as bounds_json writes an object only for likelihood fits.
        for (const auto& [name, value] : bounds.items())
            if (name != "level" && name != "type" && name != "sides")
                labels.emplace_back(bounds_at + name, name.size() > 1 && name[0] == 'B'
                                                               ? b_life_label(name)
                                                               : parameter_label(m, name, dravik3::Method::likelihood));
    }
    if (sample.contains("kaplan_meier")) {
        labels.emplace_back("kaplan_meier", kaplan_meier_heading(settings));
        for (const CriterionWord& c : kaplan_meier_columns)
            labels.emplace_back(std::string("kaplan_meier.") + c.key, c.label);
    }
}

} // namespace

ReportLabels fit_json_labels(const std::string& report, const ReportSettings& settings)
{
    // The fits come before the listing, which is not read.
    const std::size_t at = fit_json_points_at(report);
    // Cutting at the points removes the object's closing brace too, so one is added back. The last
    // argument turns exceptions off: malformed text gives a discarded value, which is not an
    // object and leads to empty labels.
    Json j = Json::parse(at == std::string::npos ? report : report.substr(0, at) + "}", nullptr, false);
    ReportLabels labels;
    // A report of several samples has "samples" at its top and no "fits", so it gives no labels.
    if (j.is_object() && j.contains("fits") && j["fits"].is_array())
        sample_labels(labels, j, settings);
    return labels;
}

const char* criterion_name(dravik3::Criterion c)
{
    switch (c) {
    case dravik3::Criterion::r: return "r";
    case dravik3::Criterion::loglik: return "loglik";
    case dravik3::Criterion::aicc: return "aicc";
    case dravik3::Criterion::bic: return "bic";
    case dravik3::Criterion::anderson_darling: return "ad";
    }
    return "";
}

std::string fit_table(const std::vector<SampleReport>& samples, const ReportSettings& settings)
{
    std::ostringstream out;
    bool first = true;
    for (const SampleReport& s : samples) {
        // Two newlines after a section that already ends its line leave two blank lines between
        // samples.
        if (!first)
            out << "\n\n";
        first = false;
        sample_header(out, s, settings);
        if (settings.options.method == dravik3::Method::rank_regression)
            rank_regression_table(out, s);
        else
            likelihood_table(out, s, settings);
        if (s.set.ranked.size() > 1)
            out << "\n" << ranked_text(settings.criterion) << "\n";
        if (s.with_kaplan_meier)
            kaplan_meier_table(out, s, settings);
    }
    return out.str();
}

std::string fit_json(const std::vector<SampleReport>& samples, const ReportSettings& settings)
{
    // One sample is written as a bare object without the "samples" wrapper. An empty list takes
    // the other path and gives an empty array.
    if (samples.size() == 1)
        return sample_json(samples.front(), settings) + "\n";
    std::string out = "{\"samples\":[";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i > 0)
            out += ',';
        out += sample_json(samples[i], settings);
    }
    return out + "]}\n";
}

std::size_t fit_json_points_at(const std::string& report)
{
    // The points hold numbers and the keys of sample_json alone, so the
    // last occurrence of the member's name is the member itself (a source
    // named like it comes before it).
    constexpr std::string_view member = ",\"points\":[";
    constexpr std::string_view tail = "]}\n";
    const std::string_view text(report);
    // The ten characters include the closing quote of the key, so a report that starts with
    // "samples" does not match. The size is checked before the subtraction, which would wrap round
    // for a text shorter than the tail.
    if (text.substr(0, 10) != "{\"sample\":" || text.size() < tail.size() ||
        text.substr(text.size() - tail.size()) != tail)
        return std::string::npos;
    return text.rfind(member);
}

} // namespace dravik3_tool
