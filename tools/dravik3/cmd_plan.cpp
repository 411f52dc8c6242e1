// dravik3 plan: the four demonstration tests of the analysis library, each
// solved for the quantity whose option is left out.
#include "cmd_plan.h"

#include "command_common.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/test_plan.h>

#include <cmath>
#include <memory>
#include <vector>

namespace dravik3_tool {
namespace {

using report_text::g;
using report_text::Json;
using report_text::number;

// Each quantity's option and its words in the report.
struct QuantityWords {
    dravik3::PlanQuantity quantity;
    const char* option;
    const char* label;
};

// A quantity needs a row here before a form can list it. The option text carries its leading
// dashes because add_plan_command hands it to CLI11 unchanged, so the option a user types and the
// label in the table come from the same row.
constexpr QuantityWords quantity_words[] = {
    {dravik3::PlanQuantity::reliability, "--reliability", "reliability"},
    {dravik3::PlanQuantity::confidence, "--confidence", "confidence"},
    {dravik3::PlanQuantity::units, "--units", "units"},
    {dravik3::PlanQuantity::failures, "--failures", "failures allowed"},
    {dravik3::PlanQuantity::time, "--time", "test time"},
    {dravik3::PlanQuantity::required_time, "--required-time", "required time"},
    {dravik3::PlanQuantity::shape, "--shape", "Weibull shape"},
    {dravik3::PlanQuantity::mtbf, "--mtbf", "MTBF"},
};

// The reference points into the constant table above and stays valid for the whole run. A quantity
// without a row gets the first one, reliability, so a new enumerator must be added to the table
// too.
const QuantityWords& words_of(dravik3::PlanQuantity q)
{
    for (const QuantityWords& w : quantity_words)
        if (w.quantity == q)
            return w;
    return quantity_words[0];
}

struct FormWords {
    const char* form;
    const char* title;
    // run_plan walks this list for both the table and the JSON object, so a quantity missing here
    // is left out of the report even when the solved plan holds a value for it.
    std::vector<dravik3::PlanQuantity> options; // in the form, in the report's order
    // Narrower than the list of options: weibayes takes --failures and --shape, and exponential
    // takes --failures, but neither names them here as something to leave out.
    const char* solvable;                       // for the usage message
};

// Matches on the exact subcommand names that add_plan_command registers; a form added there needs
// a row here with the same spelling.
const FormWords& form_words(const std::string& form)
{
    using Q = dravik3::PlanQuantity;
    // Static, so the vectors are built once and the returned reference outlives the call.
    static const FormWords table[] = {
        {"zero-failure", "Zero-failure (success-run) test: n units each run to the required time, none fails",
         {Q::reliability, Q::confidence, Q::units}, "--reliability, --confidence or --units"},
        {"weibayes",
         "Weibull test with a known shape (Weibayes): n units each run for the test time, r failures allowed",
         {Q::reliability, Q::confidence, Q::units, Q::failures, Q::time, Q::required_time, Q::shape},
         "--reliability, --confidence, --units, --time or --required-time"},
        {"binomial", "Binomial test: n units run to the required time, at most r fail",
         {Q::reliability, Q::confidence, Q::units, Q::failures}, "--reliability, --confidence, --units or --failures"},
        {"exponential", "Exponential (chi-square) test of the MTBF: a total test time T with r failures",
         {Q::confidence, Q::failures, Q::time, Q::mtbf}, "--confidence, --time or --mtbf"},
    };
    for (const FormWords& f : table)
        if (form == f.form)
            return f;
    // Reached for a name outside the table. The callbacks in add_plan_command set only the four
    // names above, so a parsed command line does not get here.
    return table[0];
}

// Gives every quantity as a double, counts included, so that run_plan can treat all rows alike;
// whole() then tells it which ones to print as integers.
double value_of(const dravik3::TestPlan& p, dravik3::PlanQuantity q)
{
    switch (q) {
    case dravik3::PlanQuantity::reliability: return p.reliability;
    case dravik3::PlanQuantity::confidence: return p.confidence;
    case dravik3::PlanQuantity::units: return p.units;
    case dravik3::PlanQuantity::failures: return p.failures;
    case dravik3::PlanQuantity::time: return p.time;
    case dravik3::PlanQuantity::required_time: return p.required_time;
    case dravik3::PlanQuantity::shape: return p.shape;
    case dravik3::PlanQuantity::mtbf: return p.mtbf;
    }
    // The switch has no default label, which lets a compiler warn about an enumerator without a
    // case; a value outside the list comes out as NaN.
    return NAN;
}

// Decides two things in run_plan: the cast to an integer in the JSON object, and the 17 digits and
// the rounding note in the table.
bool whole(dravik3::PlanQuantity q)
{
    return q == dravik3::PlanQuantity::units || q == dravik3::PlanQuantity::failures;
}

// The library's refusals in the tool's words: its option names.
template <class Body>
auto refusals_in_words(const FormWords& f, Body&& body)
{
    // Runs the body and passes its result through, so callers can initialise a const from it.
    // Refused arguments and refused data both become UsageError, and only an answer that cannot be
    // computed becomes DataError.
    try {
        return body();
    } catch (const dravik3::InvalidArgument& e) {
        // Only this code is reworded, because its message depends on which options the form has;
        // other refused arguments keep the library's own text.
        if (e.code() == dravik3::ErrorCode::plan_unknowns) {
            const double count = e.reason().number("unknowns");
            const std::string name = e.reason().text("quantity");
            // Library names use underscores and options use hyphens: required_time becomes
            // --required-time.
            std::string option = "--" + name;
            for (char& c : option)
                if (c == '_')
                    c = '-';
            // A zero count covers two cases, told apart by the wording of the library's message: a
            // quantity this form does not have, or every quantity given so that nothing is left to
            // solve. The second falls through to the last message and reports 0 left out.
            if (count == 0 && std::string(e.what()).find("has no") != std::string::npos)
                throw UsageError("plan " + std::string(f.form) + " takes no " + option);
            // Exactly one quantity is missing, but not one this form can solve for. With weibayes
            // and the quantity shape, the user is told to give --shape and leave out one of the
            // solvable options instead.
            if (count == 1)
                throw UsageError("plan " + std::string(f.form) + " cannot solve for " + option +
                                 ": give it, and leave out one of " + f.solvable);
            throw UsageError("plan " + std::string(f.form) + ": leave out exactly one of " + f.solvable +
                             " (the one solved for); " + g(count) + " were left out");
        }
        throw UsageError(e.what());
    } catch (const dravik3::InvalidData& e) {
        throw UsageError(e.what());
    } catch (const dravik3::NotEstimable& e) {
        throw DataError(e.what());
    }
}

// Entered from run_plan when --times is not empty. Only weibayes registers that option, so the
// form is known here, and nothing is solved for: the times are turned into a lower bound.
std::string bound_report(const PlanOptions& o)
{
    const FormWords& f = form_words(o.form);
    // The number of times gives the units, and reliability is a result here, so these options
    // would contradict the list. --required-time stays allowed and adds the reliability at that
    // time; --failures is optional too.
    if (o.units || o.time || o.reliability)
        throw UsageError("plan weibayes --times gives the bound of a finished test: --units, --time and "
                         "--reliability are not taken with it");
    // Both are dereferenced below, so this check has to come before the call.
    if (!o.shape || !o.confidence)
        throw UsageError("plan weibayes --times needs --shape and --confidence");
    const std::vector<double> times = option_numbers("--times", o.times, "--times 1500,1500,900");
    // Failures left out count as 0. The required time is passed on as an optional, and without it
    // the reliability is not reported in either format.
    const dravik3::WeibayesBound b = refusals_in_words(f, [&] {
        return dravik3::weibayes_bound(times, o.failures.value_or(0), *o.shape, *o.confidence, o.required_time);
    });
    if (o.json) {
        Json j = {{"plan", "weibayes"},
                  {"units", times.size()},
                  {"failures", number(b.failures)},
                  {"shape", number(b.shape)},
                  {"confidence", number(b.confidence)},
                  {"sum_time_power", number(b.sum_power)},
                  {"eta_lower", number(b.eta_lower)}};
        if (o.required_time) {
            j["required_time"] = number(*o.required_time);
            j["reliability"] = number(b.reliability);
        }
        return report_text::dump(j) + "\n";
    }
    std::string out = "Weibull test with a known shape (Weibayes): what the finished test demonstrated\n";
    out += "  units            " + std::to_string(times.size()) + "\n";
    out += "  failures         " + g(b.failures) + "\n";
    out += "  Weibull shape    " + g(b.shape) + "\n";
    out += "  confidence       " + g(b.confidence) + "\n";
    out += "\n  lower bound of the characteristic life eta: " + g(b.eta_lower) + "\n";
    if (o.required_time)
        out += "  reliability at " + g(*o.required_time) + " demonstrated: " + g(b.reliability) + "\n";
    // Worked example: times 1500, 1500 and 900 with beta 2 give a sum of 5310000. With C = 0.9 and
    // r = 0, chi2(0.9; 2) is 4.605, so eta_L is the square root of 10620000 / 4.605, about 1519.
    out += "  (eta_L = (2 sum t^beta / chi2(C; 2r + 2))^(1/beta))\n";
    return out;
}

} // namespace

Command add_plan_command(CLI::App& app)
{
    // CLI11 keeps references to these fields and fills them while parsing, after this function has
    // returned. The lambda in the returned Command shares ownership, so the Command must be kept
    // until parsing and the run are over.
    auto options = std::make_shared<PlanOptions>();
    PlanOptions& o = *options;
    CLI::App* plan = app.add_subcommand(
        "plan", "Plan a demonstration test, or say what a finished one showed: the quantity left out is solved for");
    // Exactly one form per run. The forms share the same option slots and the form name, so two at
    // once would overwrite each other's values.
    plan->require_subcommand(1);
    auto add = [&](const char* form, const char* help) {
        CLI::App* cmd = plan->add_subcommand(form, help);
        // Runs when this subcommand is parsed and records which form run_plan is to solve. The
        // pointer is captured by value and refers to a string literal, so it remains valid after
        // this lambda returns.
        cmd->callback([&o, form] { o.form = form; });
        cmd->add_flag("--json", o.json, "print the plan as one JSON object");
        return cmd;
    };
    // Binds the option to an optional that stays empty when the option is not given; that
    // emptiness is how the solver learns which quantity is unknown.
    auto quantity = [&](CLI::App* cmd, dravik3::PlanQuantity q, std::optional<double>& slot, const char* help) {
        cmd->add_option(words_of(q).option, slot, help);
    };
    using Q = dravik3::PlanQuantity;
    CLI::App* zero = add("zero-failure", "n units run to the required time with no failure: 1 - C = R^n");
    quantity(zero, Q::reliability, o.reliability, "the reliability R to demonstrate, in (0,1)");
    quantity(zero, Q::confidence, o.confidence, "the confidence C, in (0,1)");
    quantity(zero, Q::units, o.units, "the number of units n");

    // With beta 2, R = C = 0.9 and r = 0, testing for just the required time takes 2.303 / 0.1054
    // = 21.9, so 22 units; testing twice as long divides that by 4 and takes 6.
    CLI::App* wb = add("weibayes", "n units each run for --time, r failures allowed, Weibull shape known:\n"
                                   "n (t/t_req)^beta (-ln R) = chi2(C; 2r + 2) / 2; with --times, the lower bound\n"
                                   "of the characteristic life a finished test demonstrated");
    quantity(wb, Q::reliability, o.reliability, "the reliability R at the required time, in (0,1)");
    quantity(wb, Q::confidence, o.confidence, "the confidence C, in (0,1)");
    quantity(wb, Q::units, o.units, "the number of units n");
    quantity(wb, Q::failures, o.failures, "the failures allowed r (default 0)");
    quantity(wb, Q::time, o.time, "the test time of each unit t");
    quantity(wb, Q::required_time, o.required_time, "the time t_req at which R is required");
    quantity(wb, Q::shape, o.shape, "the known Weibull shape beta");
    wb->add_option("--times", o.times, "a finished test: every unit's time on test, failed or not (t1,t2,...)");

    // Allowing failures costs units: for R = C = 0.9 the condition needs 22 units with r = 0 and
    // 38 with r = 1.
    CLI::App* bin = add("binomial", "n units run to the required time, at most r fail:\n"
                                    "sum_{k<=r} C(n,k) (1-R)^k R^(n-k) <= 1 - C");
    quantity(bin, Q::reliability, o.reliability, "the reliability R to demonstrate, in (0,1)");
    quantity(bin, Q::confidence, o.confidence, "the confidence C, in (0,1)");
    quantity(bin, Q::units, o.units, "the number of units n");
    quantity(bin, Q::failures, o.failures, "the failures allowed r");

    // For an MTBF of 1000 at C = 0.9 with one failure, T is about 3890 when the test stops at a
    // set time (4 degrees of freedom) and about 2303 when it stops at the failure (2 degrees).
    CLI::App* ex = add("exponential", "the total test time T for an MTBF with r failures: T = MTBF chi2(C; 2r + 2) / 2\n"
                                      "(2r degrees of freedom with --failure-truncated)");
    quantity(ex, Q::confidence, o.confidence, "the confidence C, in (0,1)");
    quantity(ex, Q::failures, o.failures, "the failures r (default 0)");
    quantity(ex, Q::time, o.time, "the total test time T, over every unit");
    quantity(ex, Q::mtbf, o.mtbf, "the MTBF demonstrated");
    ex->add_flag("--failure-truncated", o.failure_truncated, "the test stops at the r-th failure (else at T)");
    return Command{plan, [options] { return run_plan(*options); }};
}

std::string run_plan(const PlanOptions& o)
{
    const FormWords& f = form_words(o.form);
    // A finished test takes its own path before any plan is set up, since its options follow other
    // rules than the leave-one-out of the solver.
    if (!o.times.empty())
        return bound_report(o);
    // The optionals are copied as they are, with no defaults filled in, so that an option left out
    // reaches the library as left out.
    dravik3::PlanInput in;
    in.reliability = o.reliability;
    in.confidence = o.confidence;
    in.units = o.units;
    in.failures = o.failures;
    in.time = o.time;
    in.required_time = o.required_time;
    in.shape = o.shape;
    in.mtbf = o.mtbf;
    in.failure_truncated = o.failure_truncated;
    const dravik3::PlanKind kind = dravik3::plan_kind_from_name(o.form);
    const dravik3::TestPlan p = refusals_in_words(f, [&] { return dravik3::solve_plan(kind, in); });

    if (o.json) {
        Json j = {{"plan", o.form}, {"solved", dravik3::name_of(p.solved)}};
        for (dravik3::PlanQuantity q : f.options) {
            const double v = value_of(p, q);
            // Whole numbers as JSON integers (they are below 2^53).
            if (whole(q))
                j[dravik3::name_of(q)] = static_cast<long long>(v);
            else
                j[dravik3::name_of(q)] = number(v);
        }
        if (kind == dravik3::PlanKind::exponential)
            j["failure_truncated"] = p.failure_truncated;
        // The solution before rounding to a whole number, next to the confidence that the reported
        // plan reaches; for units and failures the two formats show both.
        j["exact"] = number(p.exact);
        j["achieved_confidence"] = number(p.achieved_confidence);
        return report_text::dump(j) + "\n";
    }
    // A probability near 0 or 1 with the digits to tell it from them (six
    // digits showed a confidence of 0.999999999 as 1, which the tool refuses
    // as input).
    auto probability = [](double v) {
        // Traced for 0.999999999: six, seven and eight digits all round to 1, and nine digits show
        // it in full, so the loop stops there. An exact 0 or 1 skips the loop, and 17 digits are
        // enough to tell any two doubles apart.
        std::string text = g(v);
        for (int digits = 7; digits <= 17 && (text == "1" || text == "0") && v != 0 && v != 1; ++digits)
            text = g(v, digits);
        return text;
    };
    std::string out = std::string(f.title) + "\n";
    for (dravik3::PlanQuantity q : f.options) {
        std::string label = words_of(q).label;
        // Pads to a fixed column. A label longer than 18 characters would be cut; the longest now,
        // "failures allowed", has 16.
        label.resize(18, ' ');
        const double v = value_of(p, q);
        const bool chance = q == dravik3::PlanQuantity::reliability || q == dravik3::PlanQuantity::confidence;
        // Counts get 17 digits because six would round a number such as 1234567.
        out += "  " + label + (chance ? probability(v) : g(v, whole(q) ? 17 : 6));
        // A solved probability of exactly 0 or 1 is the limit of double precision, not a true
        // certainty, so the row says so in place of the usual note. This text ends the line
        // itself, hence the continue that follows.
        if (q == p.solved && chance && (v == 0 || v == 1))
            out += std::string("   <- solved for (") + (v == 0 ? "below" : "within rounding of 1: above") +
                   " what a double holds apart from " + (v == 0 ? "0" : "1") + ")\n";
        if (q == p.solved && chance && (v == 0 || v == 1))
            continue;
        if (q == p.solved) {
            out += "   <- solved for";
            // Units go up and failures go down, the directions that do not lower the confidence. A
            // zero-failure plan with R = C = 0.9 solves to about 21.85 units, shown as 22, which
            // achieves 1 - 0.9^22, about 0.9015.
            if (whole(q) && p.exact != v)
                out += std::string(" (") + g(p.exact) + (q == dravik3::PlanQuantity::units ? " rounded up" : " rounded down") +
                       "; achieves confidence " + probability(p.achieved_confidence) + ")";
            else if (whole(q))
                out += " (achieves confidence " + probability(p.achieved_confidence) + ")";
        }
        out += "\n";
    }
    if (kind == dravik3::PlanKind::exponential)
        out += std::string("  (") + (p.failure_truncated ? "failure-truncated: 2r" : "time-truncated: 2r + 2") +
               " degrees of freedom)\n";
    return out;
}

} // namespace dravik3_tool
