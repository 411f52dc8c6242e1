// The server's analyses (serve_api.h). Each is the command line's own
// command: its options parsed by its own parser from the request's
// options, run with the request's data as its FILE and its plots kept in
// memory (ServedIo). One table row per analysis: the page of a further
// command is one more row here and one more module in web/.
#include "serve_api.h"

#include "cmd_alt.h"
#include "cmd_fit.h"
#include "cmd_growth.h"
#include "cmd_mcf.h"
#include "command.h"
#include "failure.h"
#include "fit_report.h"
#include "png.h"
#include "serve_io.h"
#include "serve_worker.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace dravik3_tool {
namespace {

using json = nlohmann::json;

struct Plot {
    const char* key;    // the reply's name of the plot
    const char* option; // the command's option that writes it
};

struct Analysis {
    const char* name;
    Command (*add)(CLI::App&);
    // The options a request may give: the command's long options that
    // choose the analysis (not those that name files or the output).
    std::vector<const char*> options;
    std::vector<const char*> flags;
    std::vector<Plot> plots;
    // The plots drawn when the request names none.
    std::vector<const char*> default_plots;
    // Options whose form of the analysis has none of these plots: with one
    // of them given, no plot is drawn unless the request names it.
    std::vector<const char*> without_default_plots = {};
    // The report's per-unit listing, which a request may leave out: its
    // name and where it begins in the report (npos: the report has none).
    const char* listing = nullptr;
    std::size_t (*listing_at)(const std::string& report) = nullptr;
    // The labels of the report's values by their places in it, for a page,
    // come from the command itself (Command::labels): they are the words of
    // its text report for the options the request gave.
};

const std::vector<Analysis>& analyses()
{
    static const std::vector<Analysis> table = {
        {"fit", add_fit_command,
         {"method", "dist", "rr", "ci", "bounds", "sides", "b", "rank-by", "time", "state", "count", "lower", "upper"},
         {"km"},
         {{"probability", "--plot"}},
         {"probability"},
         {},
         "points",
         fit_json_points_at},
        {"growth", add_growth_command,
         {"method", "end", "at", "ci", "significance", "time", "state", "count", "system", "age", "start", "model",
          "truncation"},
         {"intervals", "grouped", "failure-truncated"},
         {{"duane", "--plot"}},
         {"duane"},
         {"system"}},
        {"alt", add_alt_command,
         {"stress", "model", "dist", "use", "units", "ci", "sides", "bounds", "b", "at", "transform", "time", "state",
          "count", "lower", "upper"},
         {},
         {{"probability", "--probability-plot"}, {"life-stress", "--plot"}},
         {"probability"}},
        {"mcf", add_mcf_command,
         {"system", "age", "end", "start", "cost", "ci", "variance", "model", "truncation"},
         {},
         {{"mcf", "--plot"}, {"cost", "--plot-cost"}},
         {"mcf"}},
    };
    return table;
}

std::mutex gate_mutex;
std::condition_variable gate_free;
int running = 0;
int most_at_once = 2;
std::chrono::seconds longest_wait{60};
AnalysisLimits analysis_limits;
bool stopping = false; // the server is stopping: no analysis starts

// One analysis's turn among at most most_at_once.
class Turn {
public:
    Turn()
    {
        std::unique_lock<std::mutex> lock(gate_mutex);
        had_ = gate_free.wait_for(lock, longest_wait, [] { return running < most_at_once || stopping; }) &&
               !stopping;
        if (had_)
            ++running;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn()
    {
        if (!had_)
            return;
        {
            std::lock_guard<std::mutex> lock(gate_mutex);
            --running;
        }
        gate_free.notify_one();
    }
    bool had() const { return had_; }

private:
    bool had_ = false;
};

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16U) |
                                (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8U) |
                                std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        out += digits[(v >> 18U) & 63U];
        out += digits[(v >> 12U) & 63U];
        out += digits[(v >> 6U) & 63U];
        out += digits[v & 63U];
    }
    if (i < bytes.size()) {
        std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16U;
        const bool two = i + 1 < bytes.size();
        if (two)
            v |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8U;
        out += digits[(v >> 18U) & 63U];
        out += digits[(v >> 12U) & 63U];
        out += two ? digits[(v >> 6U) & 63U] : '=';
        out += '=';
    }
    return out;
}

// The request's JSON. A key given twice in one object is named in `twice`
// with its place (as JSON text: the keys and list positions that lead to
// its object, e.g. "plots"[0]): a JSON reader keeps one of the two values
// without a word.
json parse_request(const std::string& body, std::string& twice)
{
    // Each object or list open, the innermost last: an object's keys so
    // far and the key of the value being read; a list's position.
    struct Level {
        bool list = false;
        std::set<std::string> keys;
        std::string key;
        std::uint64_t index = 0;
    };
    std::vector<Level> levels;
    const auto place = [&levels] {
        std::string where;
        for (std::size_t i = 0; i + 1 < levels.size(); ++i)
            where += levels[i].list ? "[" + std::to_string(levels[i].index) + "]"
                                    : std::string(where.empty() ? "" : ".") + json(levels[i].key).dump();
        return where;
    };
    // A value of a list read whole: the list's next position.
    const auto ended = [&levels] {
        if (!levels.empty() && levels.back().list)
            ++levels.back().index;
    };
    const json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            levels.emplace_back();
            levels.back().list = event == json::parse_event_t::array_start;
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!levels.empty())
                levels.pop_back();
            ended();
            break;
        case json::parse_event_t::value:
            ended();
            break;
        case json::parse_event_t::key:
            if (levels.empty())
                break;
            levels.back().key = parsed.get<std::string>();
            if (!levels.back().keys.insert(levels.back().key).second && twice.empty()) {
                const std::string where = place();
                twice = "the key " + json(levels.back().key).dump() + (where.empty() ? "" : " (in " + where + ")");
            }
            break;
        }
        return true;
    };
    return json::parse(body, check);
}

// The message of a body that is not JSON: the reader's, without its
// exception's name ("[json.exception.parse_error.101] parse error at ...").
std::string not_json(const json::exception& e)
{
    std::string what = e.what();
    if (const std::size_t bracket = what.find("] "); what.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos)
        what.erase(0, bracket + 2);
    if (what.rfind("parse error ", 0) == 0)
        what.erase(0, 12);
    return "the request body is not JSON: " + what;
}

ApiReply usage(const std::string& message)
{
    return ApiReply{400, api_error(message, 2)};
}

std::string list_of(const std::vector<const char*>& names)
{
    std::string out;
    for (const char* n : names)
        out += (out.empty() ? "" : ", ") + std::string(n);
    return out.empty() ? "none" : out;
}

// An option's value as the command line would give it.
bool value_text(const json& v, std::string& out)
{
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    if (v.is_number()) {
        out = v.dump();
        return true;
    }
    return false;
}

ApiReply run(const Analysis& a, const json& request)
{
    if (!request.is_object())
        return usage("the request must be a JSON object with \"data\" (the CSV text) and \"options\"");
    // A key not known is refused: a misspelt one ("listng") would be left
    // out without a word and its default taken.
    static const std::vector<const char*> request_keys = {"data", "name", "options", "plots", "png", "listing"};
    for (auto it = request.begin(); it != request.end(); ++it)
        if (std::none_of(request_keys.begin(), request_keys.end(), [&it](const char* k) { return it.key() == k; }))
            return usage(json(it.key()).dump() + " is not a key of the request; its keys are " + list_of(request_keys));
    auto data = request.find("data");
    if (data == request.end() || !data->is_string())
        return usage("the request has no \"data\": give the CSV text as a string");
    std::string name = "pasted data";
    if (auto n = request.find("name"); n != request.end()) {
        if (!n->is_string() || n->get<std::string>().empty())
            return usage("\"name\" must be a non-empty string: the name the report gives the data");
        name = n->get<std::string>();
    }
    bool png = false;
    if (auto p = request.find("png"); p != request.end()) {
        if (!p->is_boolean())
            return usage("\"png\" must be true or false");
        png = p->get<bool>();
    }
    bool listing = true;
    if (auto l = request.find("listing"); l != request.end()) {
        if (!l->is_boolean())
            return usage("\"listing\" must be true or false: false leaves the report's per-unit listing out");
        listing = l->get<bool>();
    }

    // The command line, in CLI11's reverse order: the options as
    // --name=value (a value never read as an option), the FILE after "--".
    std::vector<std::string> args;
    args.emplace_back(a.name);
    args.emplace_back("--json");
    if (auto o = request.find("options"); o != request.end()) {
        if (!o->is_object())
            return usage("\"options\" must be an object of the command's options, e.g. {\"method\": \"mle\"}");
        std::map<std::string, std::string> given; // each option by its name with dashes, as the request spelt it
        for (auto it = o->begin(); it != o->end(); ++it) {
            std::string key = it.key();
            std::replace(key.begin(), key.end(), '_', '-');
            if (const auto [at, first] = given.emplace(key, it.key()); !first)
                return usage("--" + key + " is given twice in \"options\", as " + json(at->second).dump() +
                             " and as " + json(it.key()).dump() + ": give it once");
            const bool flag = std::find_if(a.flags.begin(), a.flags.end(),
                                           [&key](const char* f) { return key == f; }) != a.flags.end();
            const bool option = std::find_if(a.options.begin(), a.options.end(),
                                             [&key](const char* f) { return key == f; }) != a.options.end();
            if (flag) {
                if (!it.value().is_boolean())
                    return usage("--" + key + " is a flag: give true or false");
                if (it.value().get<bool>())
                    args.push_back("--" + key);
            } else if (option) {
                std::string value;
                if (it.value().is_null())
                    continue;
                if (!value_text(it.value(), value))
                    return usage("--" + key + ": give its value as a string or a number");
                std::string arg = "--";
                arg += key;
                arg += '=';
                arg += value;
                args.push_back(std::move(arg));
            } else {
                return usage("'" + it.key() + "' is not an option of " + a.name + " here; its options are " +
                             list_of(a.options) + " and the flags " + list_of(a.flags));
            }
        }
    }
    std::vector<const Plot*> plots;
    if (auto p = request.find("plots"); p != request.end()) {
        if (!p->is_array())
            return usage("\"plots\" must be a list of plot names");
        for (const json& k : *p) {
            auto it = std::find_if(a.plots.begin(), a.plots.end(),
                                   [&k](const Plot& q) { return k.is_string() && k.get<std::string>() == q.key; });
            if (it == a.plots.end())
                return usage("\"plots\": " + k.dump() + " is not a plot of " + a.name);
            plots.push_back(&*it);
        }
    } else if (std::none_of(a.without_default_plots.begin(), a.without_default_plots.end(), [&request](const char* k) {
                   const auto o = request.find("options");
                   return o != request.end() && o->contains(k) && !(*o)[k].is_null();
               })) {
        for (const char* d : a.default_plots)
            for (const Plot& q : a.plots)
                if (std::string(d) == q.key)
                    plots.push_back(&q);
    }
    for (const Plot* q : plots)
        args.push_back(std::string(q->option) + "=" + q->key + ".svg");
    args.emplace_back("--");
    args.push_back(name);
    std::reverse(args.begin(), args.end());

    CLI::App app;
    const Command command = a.add(app);
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    ServedIo io(std::map<std::string, std::string>{{name, data->get<std::string>()}});
    std::string report;
    json svg = json::object();
    json pngs = json::object();
    try {
        report = command.run();
        for (const Plot* q : plots) {
            auto it = io.plots().find(std::string(q->key) + ".svg");
            if (it == io.plots().end())
                continue;
            svg[q->key] = it->second;
            if (png) {
                if (!png_available())
                    return usage("this build of dravik3 draws no PNG (built without librsvg): take the SVG");
                pngs[q->key] = base64(svg_to_png(it->second));
            }
        }
    } catch (...) {
        const Failure f = failure_of(std::current_exception());
        return ApiReply{f.status == 2 ? 400 : 422, api_error(f.message, f.status)};
    }
    // Without its listing the report is the command's up to the listing,
    // closed there: every other byte as the command wrote it.
    std::string without;
    if (!listing && a.listing_at) {
        const std::size_t at = a.listing_at(report);
        if (at != std::string::npos) {
            report.resize(at);
            report += "}\n";
            without = a.listing;
        }
    }
    // The report goes in as the command wrote it (it is JSON): read once by
    // the page, and its bytes found by the range the reply states.
    ApiReply reply;
    const auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    reply.body = "{\"analysis\":" + dump(json(a.name)) + ",\"plots\":" + dump(svg) +
                 (png ? ",\"png\":" + dump(pngs) : std::string());
    if (!without.empty())
        reply.body += ",\"without\":" + dump(json::array({without}));
    if (command.labels) {
        json labels = json::object();
        for (const auto& [place, label] : command.labels(report))
            labels[place] = label;
        reply.body += ",\"labels\":" + dump(labels);
    }
    reply.body += ",\"report\":";
    reply.report_offset = reply.body.size();
    reply.report_size = report.size();
    // The report's own buffer takes the reply, the head moved in before it
    // (in place when the buffer has room): megabytes of report are not
    // copied, nor held twice under the analysis's memory limit.
    report.insert(0, reply.body);
    report += "}";
    reply.body = std::move(report);
    return reply;
}

} // namespace

std::vector<std::string> api_analyses()
{
    std::vector<std::string> out;
    for (const Analysis& a : analyses())
        out.emplace_back(a.name);
    return out;
}

void set_api_limits(int concurrent, std::chrono::seconds wait, const AnalysisLimits& limits)
{
    std::lock_guard<std::mutex> lock(gate_mutex);
    most_at_once = std::max(1, concurrent);
    longest_wait = wait;
    analysis_limits = limits;
}

void api_stop_starting()
{
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        stopping = true;
    }
    gate_free.notify_all();
}

std::string stopping_message()
{
    return "the server is stopping (it was sent SIGINT or SIGTERM): this analysis was not started; send it again "
           "to a server that runs";
}

std::string api_error(const std::string& message, int status)
{
    json e;
    e["error"] = message;
    e["status"] = status;
    return e.dump(-1, ' ', false, json::error_handler_t::replace);
}

ApiReply api_call(const std::string& analysis, const std::string& body)
{
    if (std::none_of(analyses().begin(), analyses().end(), [&analysis](const Analysis& a) { return analysis == a.name; }))
        return api_answer(analysis, body);
    Turn turn;
    if (!turn.had()) {
        std::lock_guard<std::mutex> lock(gate_mutex);
        if (stopping)
            return ApiReply{503, api_error(stopping_message(), 1)};
        return ApiReply{503, api_error("the server is busy: every analysis it runs at once is taken; try again", 1)};
    }
    AnalysisLimits limits;
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        limits = analysis_limits;
    }
    return answer_in_worker(analysis, body, limits);
}

ApiReply api_answer(const std::string& analysis, const std::string& body)
{
    auto it = std::find_if(analyses().begin(), analyses().end(),
                           [&analysis](const Analysis& a) { return analysis == a.name; });
    if (it == analyses().end())
        return ApiReply{404, api_error("no analysis '" + analysis + "' here: the server runs " +
                                           [] {
                                               std::string s;
                                               for (const std::string& n : api_analyses())
                                                   s += (s.empty() ? "" : ", ") + n;
                                               return s;
                                           }(),
                                       2)};
    json request;
    std::string twice;
    try {
        request = parse_request(body, twice);
    } catch (const json::exception& e) {
        return usage(not_json(e));
    }
    if (!twice.empty())
        return usage("the request gives " + twice +
                     " twice in one object: give each once (which of the two would be meant is not known)");
    try {
        return run(*it, request);
    } catch (...) {
        const Failure f = failure_of(std::current_exception());
        return ApiReply{f.status == 2 ? 400 : 422, api_error(f.message, f.status)};
    }
}

} // namespace dravik3_tool
