// The table of life-stress relationships and of the life distributions they
// are fitted with, their names, and the transformed stresses.
#include "alt_internal.h"

#include "dravik3/error.h"

#include "number_text.h"

#include <cmath>
#include <string>

namespace dravik3 {

namespace {

using T = StressTransform;

// Describes each life-stress relationship and life distribution in a table row and turns raw
// stresses into the covariates of ln L. Names and enumerators are looked up by scanning the
// tables, and a lookup that finds no row throws with the value it was given. For a fit,
// transforms_of settles which transform each stress gets, and transformed then checks a stress
// vector against its domain and fills a StressRow with the covariates and the fixed offset. Since
// transformed reads temperatures as kelvin, Celsius values have to pass through convert_stresses
// first.
const std::vector<RelationshipInfo>& relationship_table()
{
    // Built on the first call and kept until the program ends, so references into it stay valid. A
    // stress count of 0 marks the log-linear row, whose count and transforms come from the
    // options. Its list of temperature flags is empty, so none of its stresses is converted or
    // checked as a temperature.
    static const std::vector<RelationshipInfo> table{
        {Relationship::arrhenius, "arrhenius", "Arrhenius", "ln L = a + b/T", 1, {T::reciprocal}, {true}, false,
         {{"b", "T", 1}}},
        {Relationship::eyring, "eyring", "Eyring", "ln L = -ln T + a + b/T", 1, {T::reciprocal}, {true}, true,
         {{"b", "T", 1}}},
        {Relationship::inverse_power, "power", "inverse power law", "ln L = a - n ln S", 1, {T::log}, {false}, false,
         {{"n", "S", -1}}},
        {Relationship::exponential, "exponential", "exponential", "ln L = a + b S", 1, {T::linear}, {false}, false,
         {{"b", "S", 1}}},
        {Relationship::peck, "peck", "temperature-humidity (Peck)", "ln L = a + phi/T + b/H", 2,
         {T::reciprocal, T::reciprocal}, {true, false}, false, {{"phi", "T", 1}, {"b", "H", 1}}},
        {Relationship::temperature_nonthermal, "tnt", "temperature-non-thermal", "ln L = a + B/T - n ln U", 2,
         {T::reciprocal, T::log}, {true, false}, false, {{"B", "T", 1}, {"n", "U", -1}}},
        {Relationship::loglinear, "loglinear", "general log-linear", "ln L = a + b1 x1 + b2 x2 + ...", 0, {}, {},
         false, {}},
    };
    return table;
}

std::string relationship_names()
{
    std::string out;
    for (const RelationshipInfo& r : relationship_table())
        out += (out.empty() ? "" : ", ") + std::string(r.name);
    return out;
}

std::string distribution_names()
{
    std::string out;
    for (const AltDistributionInfo& d : alt_distributions())
        out += (out.empty() ? "" : ", ") + std::string(d.name);
    return out;
}

// Being noreturn, it lets the name lookups end in a call to it without a return value. The text
// entries of the reason carry NaN in their numeric slot.
[[noreturn]] void unknown(const std::string& what, const std::string& name, const std::string& known)
{
    throw InvalidArgument("unknown " + what + " \"" + name + "\" (known: " + known + ")",
                          Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name}, {"known", std::nan(""), known}}});
}

} // namespace

const std::vector<RelationshipInfo>& relationships()
{
    return relationship_table();
}

// An enumerator cast from an integer outside the table matches no row and reaches the throw, so
// callers may use the returned reference without a check.
const RelationshipInfo& info_of(Relationship relationship)
{
    for (const RelationshipInfo& r : relationship_table())
        if (r.relationship == relationship)
            return r;
    throw InvalidArgument("not a relationship: " + std::to_string(static_cast<int>(relationship)),
                          Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(relationship), ""}}});
}

const char* name_of(Relationship relationship)
{
    return info_of(relationship).name;
}

// The match is exact and case-sensitive, against the short name and not the title: "power" is
// found, "inverse power law" is not.
Relationship relationship_from_name(const std::string& name)
{
    for (const RelationshipInfo& r : relationship_table())
        if (name == r.name)
            return r.relationship;
    unknown("relationship", name, relationship_names());
}

// The vector is taken by value, so the caller's stresses stay as they were, also when a later
// element throws.
std::vector<double> convert_stresses(const RelationshipInfo& relationship, std::vector<double> stress,
                                     TemperatureUnit from, TemperatureUnit to)
{
    const bool celsius = from == TemperatureUnit::celsius;
    // Absolute zero expressed in the source unit, because the check below runs on the value before
    // it is shifted.
    const double zero = celsius ? -kelvin_at_zero_celsius : 0.0;
    // Added to go from Celsius to kelvin, subtracted for the reverse. With equal units the shift
    // is 0, yet temperatures are still checked against absolute zero.
    const double shift = from == to ? 0.0 : celsius ? kelvin_at_zero_celsius : -kelvin_at_zero_celsius;
    for (std::size_t j = 0; j < stress.size(); ++j) {
        // A stress without a flag counts as no temperature, so Peck's humidity passes through
        // unchanged while its first stress is shifted.
        if (!(j < relationship.temperature.size() && relationship.temperature[j]))
            continue;
        const double v = stress[j];
        // Written as a negation so that NaN takes this branch and stays NaN; transformed later
        // rejects it as not finite.
        if (!(v <= zero)) {
            stress[j] = v + shift;
            continue;
        }
        const std::string unit = celsius ? " °C" : " K";
        // The message counts stresses from 1, while the reason's "stress" field carries the index
        // from 0.
        std::string message = stress.size() > 1 ? "stress " + std::to_string(j + 1) : std::string("the stress");
        message += " is " + detail::text(v) + unit;
        message += ", at or below absolute zero (" + detail::text(zero) + unit + "): the ";
        message += relationship.title;
        message += " relationship takes temperatures above it";
        throw InvalidData(message, Reason{ErrorCode::stress_outside_domain,
                                          {{"stress", static_cast<double>(j), ""},
                                           {"value", v, ""},
                                           {"limit", zero, ""},
                                           {"domain", std::nan(""), "above " + detail::text(zero) + unit}}});
    }
    return stress;
}

const std::vector<AltDistributionInfo>& alt_distributions()
{
    // The last entry of each row is log_time: true where the model works on ln t, false for the
    // normal, which works on t itself. The reliability at a time picks its formula by this flag.
    static const std::vector<AltDistributionInfo> table{
        {AltDistribution::weibull, "weibull", "Weibull", "scale η", "shape", true},
        {AltDistribution::lognormal, "lognormal", "log-normal", "median exp(μ)", "sigma", true},
        {AltDistribution::exponential, "exponential", "exponential", "mean", "", true},
        {AltDistribution::normal, "normal", "normal", "mean", "sd", false},
    };
    return table;
}

const AltDistributionInfo& info_of(AltDistribution distribution)
{
    for (const AltDistributionInfo& d : alt_distributions())
        if (d.distribution == distribution)
            return d;
    throw InvalidArgument("not a life distribution: " + std::to_string(static_cast<int>(distribution)),
                          Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(distribution), ""}}});
}

const char* name_of(AltDistribution distribution)
{
    return info_of(distribution).name;
}

// As with relationships, the short name must match exactly: "lognormal" is accepted, "log-normal"
// is not.
AltDistribution alt_distribution_from_name(const std::string& name)
{
    for (const AltDistributionInfo& d : alt_distributions())
        if (name == d.name)
            return d.distribution;
    unknown("life distribution", name, distribution_names());
}

namespace detail {

// Returns one transform per stress. For a relationship with a fixed form the stress count is not
// examined here, and giving transforms is an error instead of being silently ignored.
std::vector<StressTransform> transforms_of(const AltOptions& o, int stresses)
{
    const RelationshipInfo& r = info_of(o.relationship);
    if (r.stresses != 0) {
        if (!o.transforms.empty())
            throw InvalidArgument(std::string("the ") + r.title +
                                      " relationship transforms its stresses itself: transforms are for the "
                                      "log-linear model",
                                  Reason{ErrorCode::option_out_of_range,
                                         {{"option", std::nan(""), "transforms"},
                                          {"value", static_cast<double>(o.transforms.size()), ""}}});
        return r.transforms;
    }
    if (stresses < 1 || stresses > max_alt_stresses)
        throw InvalidArgument("the log-linear model takes 1 to " + std::to_string(max_alt_stresses) +
                                  " stresses; the levels have " + std::to_string(stresses),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "stresses"}, {"value", static_cast<double>(stresses), ""}}});
    // No transforms given means linear throughout: three stresses yield three linear entries.
    if (o.transforms.empty())
        return std::vector<StressTransform>(static_cast<std::size_t>(stresses), StressTransform::linear);
    if (o.transforms.size() != static_cast<std::size_t>(stresses))
        throw InvalidArgument("the log-linear model was given " + std::to_string(o.transforms.size()) +
                                  " transforms for " + std::to_string(stresses) + " stresses",
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "transforms"},
                                      {"value", static_cast<double>(o.transforms.size()), ""}}});
    // Checked here because the switch in transformed has no default case: an unknown value would
    // leave its covariate unset.
    for (StressTransform t : o.transforms)
        if (t != StressTransform::linear && t != StressTransform::log && t != StressTransform::reciprocal)
            throw InvalidArgument("not a stress transform: " + std::to_string(static_cast<int>(t)),
                                  Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(t), ""}}});
    return o.transforms;
}

// s must hold at least as many values as t, since it is indexed by t's positions without a check.
// A level of 0 or more means the stress belongs to the data; a negative one means it was asked for
// by the caller.
StressRow transformed(const RelationshipInfo& r, const std::vector<StressTransform>& t, const std::vector<double>& s,
                      const std::string& what, int level)
{
    const bool data = level >= 0;
    StressRow row;
    for (std::size_t j = 0; j < t.size(); ++j) {
        const double v = s[j];
        const bool temperature = j < r.temperature.size() && r.temperature[j];
        // Logarithm and reciprocal need a value above 0, and so does the first stress of a
        // relationship with the Eyring offset, whatever its transform, because its logarithm is
        // taken at the end.
        const bool positive = t[j] != StressTransform::linear || (j == 0 && r.eyring_offset);
        std::string problem;
        std::string domain;
        // Tested first, so the two checks after it deal with finite values and an infinite stress
        // is not accepted as merely positive.
        if (!std::isfinite(v)) {
            problem = "is not a finite number";
            domain = "finite";
        } else if (temperature && !(v > 0)) {
            problem = "is " + text(v) + " K, at or below absolute zero: the " + r.title +
                      " relationship takes temperatures in kelvin above 0";
            domain = "above 0 K";
        } else if (positive && !(v > 0)) {
            problem = "is " + text(v) + ": the " + std::string(r.title) + " relationship takes its " +
                      (t[j] == StressTransform::log ? "logarithm" : "reciprocal") + ", so it must be above 0";
            domain = "above 0";
        }
        if (!problem.empty()) {
            // A level's stress is "the stress of stress level 2"; a stress
            // asked for is named as the caller names it ("the use stress").
            std::string message;
            if (data)
                message = (t.size() > 1 ? "stress " + std::to_string(j + 1) + " of " : "the stress of ") + what;
            else
                message = t.size() > 1 ? "stress " + std::to_string(j + 1) + " of " + what : what;
            message += " ";
            message += problem;
            Reason reason{data ? ErrorCode::stress_outside_domain : ErrorCode::outside_domain,
                          {{"value", v, ""}, {"domain", std::nan(""), domain}}};
            // Level and stress index let a host point at the offending cell; for a requested
            // stress there is no level to name.
            if (data) {
                reason.fields.push_back({"level", static_cast<double>(level), ""});
                reason.fields.push_back({"stress", static_cast<double>(j), ""});
            }
            // The same problem is a fault of the data set in one case and of the call's argument
            // in the other, hence two exception types.
            if (data)
                throw InvalidData(message, reason);
            throw InvalidArgument(message, reason);
        }
        switch (t[j]) {
        case StressTransform::linear: row.x[j] = v; break;
        case StressTransform::log: row.x[j] = std::log(v); break;
        // The checks above have excluded 0 here. A temperature of 400 K gives the covariate
        // 0.0025.
        case StressTransform::reciprocal: row.x[j] = 1 / v; break;
        }
    }
    // The term -ln T has no coefficient to fit, so it travels beside the covariates as a fixed
    // offset: about -5.99 at 400 K.
    if (r.eyring_offset)
        row.offset = -std::log(s[0]);
    return row;
}

} // namespace detail

} // namespace dravik3
