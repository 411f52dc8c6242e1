// The table of life models: names, titles, papers and parameters.
#include "dravik3/models.h"

#include "dravik3/error.h"

#include <cmath>
#include <memory>
#include <string>

namespace dravik3 {

namespace {

// UTF-8 symbols.
#define ETA "\xce\xb7"
// Macros, so that the symbols join neighbouring literals at compile time. Keep a digit in a
// literal of its own, as in BETA "1": written straight after the escape it would be read as part
// of the hexadecimal number.
#define BETA "\xce\xb2"
#define GAMMA "\xce\xb3"
#define LAMBDA "\xce\xbb"
#define MU "\xce\xbc"
#define SIGMA "\xcf\x83"
#define ALPHA "\xce\xb1"
#define THETA "\xce\xb8"

// The scaling entry tells rescale() how the value moves when the times are multiplied by a factor:
// a scale is multiplied by the same factor.
const ParameterInfo scale{"scale", ETA, "scale", "scale " ETA, "scale " ETA, ETA " (scale)", TimeScaling::times,
                          true, false};
// A shape has no unit of time, so rescaling leaves it as it is.
const ParameterInfo shape{"shape", BETA, "shape", "shape " BETA, "shape " BETA, BETA " (shape)", TimeScaling::none,
                          true, false};
const ParameterInfo location{"location", GAMMA, "location", "location " GAMMA, "location " GAMMA,
                             GAMMA " (location)", TimeScaling::times, false, false};

// Per unit of time, a rate moves against the times: doubling the times halves it.
const ParameterInfo rate{"rate", LAMBDA, "rate", "rate " LAMBDA, "rate " LAMBDA, LAMBDA " (rate)",
                         TimeScaling::per_time, true, false};
const ParameterInfo mean_of_t{"mean", "", "mean", "mean", "mean", "mean", TimeScaling::times, true, false};
// Multiplying the times by a factor adds the logarithm of that factor to the mean of ln t.
const ParameterInfo log_mu{"mu", MU, "mean of ln t", MU " of ln t", MU, MU " (log mean)", TimeScaling::log_shift,
                           false, true};
// That shift moves all the logarithms alike, so their spread, and with it this value, does not
// change.
const ParameterInfo log_sigma{"sigma", SIGMA, "standard deviation of ln t", SIGMA " of ln t", SIGMA,
                              SIGMA " (log std. dev.)", TimeScaling::none, true, true};

// A proportion: of the first population, of the units that can fail.
const ParameterInfo proportion1{"proportion", "p", "proportion of population 1", "proportion p", "p",
                                "p (population 1)", TimeScaling::none, true, false};
// Shares the name "proportion" with proportion1 but differs in meaning and label, so a lookup by
// name makes sense only within one model.
const ParameterInfo defective{"proportion", "p", "proportion that can fail", "proportion p", "p",
                              "p (can fail)", TimeScaling::none, true, false};

// A parameter of one of two populations or modes: "scale1", "η1", ...
ParameterInfo numbered(const char* name, const char* symbol, const char* meaning, bool time = true)
{
    // The labels live as long as the table: one string each, made once.
    static std::vector<std::unique_ptr<std::string>> texts;
    // Each string sits in its own allocation, so the returned pointer stays valid when the vector
    // grows. Strings held directly in the vector could move, and short ones would take their
    // characters with them.
    auto keep = [](std::string s) {
        texts.push_back(std::make_unique<std::string>(std::move(s)));
        return texts.back()->c_str();
    };
    // One flag sets both the label's word and the scaling. "scale1" with symbol η1 and meaning
    // "scale of mode 1" gets the labels "scale η1" and "η1 (scale of mode 1)"; a shape has to pass
    // false.
    const std::string word = time ? "scale " : "shape ";
    // The name, symbol and meaning are passed on without going through keep(), so callers should
    // give string literals.
    return {name,
            symbol,
            meaning,
            keep(word + symbol),
            keep(word + symbol),
            keep(std::string(symbol) + " (" + meaning + ")"),
            time ? TimeScaling::times : TimeScaling::none,
            true,
            false};
}

// Built on the first call, once even if several threads arrive together. The strings made by
// numbered() finish construction before the rows do, so they are also destroyed after them.
const std::vector<ModelInfo>& table()
{
    // The order of the rows is the order of model_names() and all_models(). The list closing each
    // row is a permutation of positions in its parameter list, so a parameter added or moved needs
    // that list changed too: the log-normal's {2, 3, 0, 1} puts mean and sd ahead of mu and sigma.
    // Its count of 2 against four listed parameters reflects that mean and sd follow from mu and
    // sigma.
    static const std::vector<ModelInfo> rows = {
        {Model::weibull2, "weibull", "two-parameter Weibull", "Weibull", Paper::weibull, true, false, 2, true, true,
         {scale, shape}, {0, 1}},
        {Model::weibull3, "weibull3", "three-parameter Weibull", "Weibull 3-p", Paper::weibull, true, true, 3, true,
         true, {scale, shape, location}, {0, 1, 2}},
        {Model::exponential, "exponential", "exponential", "Exponential", Paper::weibull, true, false, 1, true, true,
         {rate, mean_of_t}, {1, 0}},
        {Model::normal, "normal", "normal", "Normal", Paper::normal, false, false, 2, true, true,
         {{"mean", MU, "mean", "mean " MU, "mean " MU, MU " (mean)", TimeScaling::times, false, false},
          {"sd", SIGMA, "standard deviation", "sd " SIGMA, "std. dev. " SIGMA, SIGMA " (std. dev.)",
           TimeScaling::times, true, false}},
         {0, 1}},
        {Model::lognormal, "lognormal", "log-normal", "Log-normal", Paper::lognormal, true, false, 2, true, true,
         {log_mu, log_sigma,
          {"mean", "", "mean of t", "mean", "mean", "", TimeScaling::times, true, false},
          {"sd", "", "standard deviation of t", "sd", "std. dev.", "", TimeScaling::times, true, false}},
         {2, 3, 0, 1}},
        {Model::loglogistic, "loglogistic", "log-logistic", "Log-logistic", Paper::loglogistic, true, false, 2, true,
         false,
         {{"scale", ALPHA, "scale (the median)", "scale " ALPHA, "scale " ALPHA, ALPHA " (scale)", TimeScaling::times,
           true, false},
          shape},
         {0, 1}},
        {Model::gumbel, "gumbel", "Gumbel (smallest extreme value)", "Gumbel", Paper::gumbel, false, false, 2, true,
         false,
         {{"location", MU, "location (the 63.2 % life)", "location " MU, "location " MU, MU " (location)",
           TimeScaling::times, false, false},
          {"scale", SIGMA, "scale", "scale " SIGMA, "scale " SIGMA, SIGMA " (scale)", TimeScaling::times, true,
           false}},
         {0, 1}},
        {Model::lognormal3, "lognormal3", "three-parameter log-normal", "Log-normal 3-p", Paper::lognormal, true, true,
         3, true, false, {log_mu, log_sigma, location}, {0, 1, 2}},
        {Model::exponential2, "exponential2", "two-parameter exponential", "Exponential 2-p", Paper::weibull, true,
         true, 2, true, false, {rate, mean_of_t, location}, {1, 0, 2}},
        {Model::gamma, "gamma", "gamma", "Gamma", Paper::gamma, false, false, 2, false, false,
         {{"shape", "k", "shape", "shape k", "shape k", "k (shape)", TimeScaling::none, true, false},
          {"scale", THETA, "scale", "scale " THETA, "scale " THETA, THETA " (scale)", TimeScaling::times, true,
           false},
          {"mean", "", "mean", "mean", "mean", "", TimeScaling::times, true, false},
          {"sd", "", "standard deviation", "sd", "std. dev.", "", TimeScaling::times, true, false}},
         {0, 1, 2, 3}},
        {Model::weibull_mixture, "weibull_mixture", "mixture of two Weibull populations", "Weibull mixture",
         Paper::weibull, false, false, 5, false, false,
         {proportion1, numbered("scale1", ETA "1", "scale of population 1"),
          numbered("shape1", BETA "1", "shape of population 1", false),
          numbered("scale2", ETA "2", "scale of population 2"),
          numbered("shape2", BETA "2", "shape of population 2", false)},
         {0, 1, 2, 3, 4}},
        {Model::weibull_competing, "weibull_competing", "two Weibull failure modes in series",
         "Weibull competing", Paper::weibull, false, false, 4, false, false,
         {numbered("scale1", ETA "1", "scale of mode 1"), numbered("shape1", BETA "1", "shape of mode 1", false),
          numbered("scale2", ETA "2", "scale of mode 2"), numbered("shape2", BETA "2", "shape of mode 2", false)},
         {0, 1, 2, 3}},
        {Model::weibull_defective, "weibull_defective", "Weibull of a defective subpopulation",
         "Weibull defective", Paper::weibull, false, false, 3, false, false, {defective, scale, shape}, {0, 1, 2}},
        {Model::lognormal_defective, "lognormal_defective", "log-normal of a defective subpopulation",
         "Log-normal defective", Paper::lognormal, false, false, 3, false, false, {defective, log_mu, log_sigma},
         {0, 1, 2}},
    };
    return rows;
}

#undef ETA
#undef BETA
#undef GAMMA
#undef LAMBDA
#undef MU
#undef SIGMA
#undef ALPHA
#undef THETA

} // namespace

// The match is exact and gives null for a name the model lacks, such as "rate" on a Weibull, so
// callers must test the result. The pointer leads into this ModelInfo and lasts no longer than it
// does.
const ParameterInfo* ModelInfo::parameter(const std::string& name) const
{
    for (const ParameterInfo& p : parameters)
        if (name == p.name)
            return &p;
    return nullptr;
}

const std::vector<ModelInfo>& models()
{
    return table();
}

// The reference leads into the static table, so it can be kept. A number cast to Model that
// matches no row throws; the message shows the number, as there is no name to show.
const ModelInfo& info_of(Model model)
{
    for (const ModelInfo& m : table())
        if (m.model == model)
            return m;
    throw InvalidArgument("the model = " + std::to_string(static_cast<long long>(model)) +
                              " is not one of its enumeration's values",
                          Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(model), ""}}});
}

// Unlike info_of(), an unknown value gives an empty string here and does not throw.
const char* name_of(Model model)
{
    for (const ModelInfo& m : table())
        if (m.model == model)
            return m.name;
    return "";
}

std::string model_names()
{
    std::string names;
    // The separator goes before every name but the first: "weibull, weibull3, exponential" and so
    // on. Models left out of all_models() are listed as well.
    for (const ModelInfo& m : table())
        names += (names.empty() ? "" : ", ") + std::string(m.name);
    return names;
}

// Compares with the short name, case included: "weibull" is found, the title "Weibull" is not. The
// error lists the names that would have been accepted.
Model model_from_name(const std::string& name)
{
    for (const ModelInfo& m : table())
        if (name == m.name)
            return m.model;
    throw InvalidArgument("unknown model \"" + name + "\" (known: " + model_names() + ")",
                          Reason{ErrorCode::unknown_name,
                                 {{"name", std::nan(""), name}, {"known", std::nan(""), model_names()}}});
}

std::vector<Model> all_models()
{
    std::vector<Model> out;
    // Keeps just the models flagged for the "all" selection; the others have to be asked for by
    // name or value.
    for (const ModelInfo& m : table())
        if (m.in_all)
            out.push_back(m.model);
    return out;
}

const char* name_of(Paper paper)
{
    // With no default case, compilers can warn when a new Paper is not handled; a value outside
    // the enumeration falls through to the empty string.
    switch (paper) {
    case Paper::weibull: return "weibull";
    case Paper::normal: return "normal";
    case Paper::lognormal: return "lognormal";
    case Paper::loglogistic: return "loglogistic";
    case Paper::gumbel: return "gumbel";
    case Paper::gamma: return "gamma";
    }
    return "";
}

// Converts a parameter to times multiplied by 2^exponent; a negative exponent goes back. With
// exponent 3, a scale of 10 becomes 80, a rate of 0.1 becomes 0.0125 and a log mean of 2 becomes
// about 4.079.
double rescale(double value, TimeScaling scaling, int exponent)
{
    switch (scaling) {
    case TimeScaling::none: return value;
    // Scaling by a power of two changes only the binary exponent, so no digits are lost unless the
    // result overflows or becomes subnormal.
    case TimeScaling::times: return std::ldexp(value, exponent);
    case TimeScaling::per_time: return std::ldexp(value, -exponent);
    // The constant is ln 2, so the shift equals ln(2^exponent). Unlike the ldexp cases, this sum
    // can round.
    case TimeScaling::log_shift: return value + exponent * 0.69314718055994530942;
    }
    return value;
}

} // namespace dravik3
