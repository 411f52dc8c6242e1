// The server's JSON API: POST /api/<analysis> with the data as text and the
// options by the command line's names runs that analysis's command (the
// same code as `dravik3 <analysis> --json`, see serve_io.h) and gives back
// its JSON report, byte for byte, with the command's SVG plots.
#ifndef DRAVIK3_TOOL_SERVE_API_H
#define DRAVIK3_TOOL_SERVE_API_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik3_tool {

// An HTTP status and a JSON body.
struct ApiReply {
    int status = 200;
    std::string body;
    // Where the command's JSON report lies in the body, byte for byte.
    std::size_t report_offset = 0, report_size = 0;
};

// The analyses offered, e.g. "fit", "growth", "alt".
std::vector<std::string> api_analyses();

// Runs one request's analysis. The body is a JSON object:
//   {"data": "<CSV text>", "name": "<source name>", "options": {"method": "mle", "km": true, ...},
//    "png": false}
// Options are the command's long options without "--" ("rank-by" or
// "rank_by"), their values as strings, numbers or booleans (a flag: true).
// 200: {"analysis", "plots": {"<plot>": SVG}, "png": {"<plot>": base64} when asked,
//       "report": the command's --json output as it wrote it, at
//       body[report_offset, report_offset + report_size)}.
// 400 (a usage error, status 2) or 422 (a data error, status 1):
//       {"error": the command line's message, "status": its exit status}.
// "listing": false leaves the report's per-unit listing out (fit: its
// "points"); the reply then names it in "without": ["points"].
// At most `concurrent` analyses run at once; a request waits up to `wait`
// for its turn, then gets 503. Each runs in a child process of the tool
// within the AnalysisLimits (serve_worker.h): beyond its time, 504.
ApiReply api_call(const std::string& analysis, const std::string& body);

// The same request answered in this process, with no limit of time: what
// the child process of api_call runs.
ApiReply api_answer(const std::string& analysis, const std::string& body);

// What one analysis may take.
struct AnalysisLimits {
    double seconds = 60;            // of wall-clock time, from its start
    std::uint64_t memory_bytes = 0; // of address space; 0: as the server's own
};

// The limits of api_call, set once before the server starts.
void set_api_limits(int concurrent, std::chrono::seconds wait, const AnalysisLimits& limits);

// From now on api_call starts no analysis: the requests waiting for their
// turn, and those that come, get 503 with stopping_message() at once; the
// analyses running go on to their answers. For the server's stop.
void api_stop_starting();
std::string stopping_message();

// The bytes of a JSON error body with this message and status.
std::string api_error(const std::string& message, int status);

} // namespace dravik3_tool

#endif
