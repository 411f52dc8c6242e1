// The server's analyses run in child processes: each request's analysis is
// answered by the tool's own binary started anew (`dravik3 serve --worker
// ANALYSIS`), the request's body on its standard input, the reply on its
// standard output. The child limits its own CPU time and address space
// (setrlimit) and dies with the thread that started it (PR_SET_PDEATHSIG);
// the server kills it at the request's wall-clock limit and answers 504.
// So nothing of an analysis runs on after its answer, and one that runs
// away takes neither the server nor the other users' analyses with it.
#ifndef DRAVIK3_TOOL_SERVE_WORKER_H
#define DRAVIK3_TOOL_SERVE_WORKER_H

#include "serve_api.h"

#include <string>

namespace dravik3_tool {

// Runs api_answer(analysis, body) in a child process within the limits:
// its reply; 504 when the time ran out (the child is then killed and
// reaped first), 500 when the child could not be started or ended without
// a reply.
ApiReply answer_in_worker(const std::string& analysis, const std::string& body, const AnalysisLimits& limits);

// The child's side: sets its limits, reads the body from standard input,
// answers it and gives back the reply as the server reads it (the text
// for the tool to write to standard output).
std::string worker_reply(const std::string& analysis, const AnalysisLimits& limits);

// The message of a request whose analysis ran out of time.
std::string time_limit_message(double seconds);

} // namespace dravik3_tool

#endif
