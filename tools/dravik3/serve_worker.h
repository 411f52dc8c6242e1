// The server's analyses run in child processes: each request's analysis is
// answered by the tool's own binary started anew (`dravik3 serve --worker
// ANALYSIS`), the request's body on its standard input, the reply on its
// standard output. The child limits its own CPU time and memory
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

// Kills every child running (SIGKILL), waits until each has ended and
// starts none from then on (a request then gets 503): the server's stop at
// once. The number of children killed.
int kill_workers();

// The child's side: sets its limits, reads the body from standard input
// and answers it. A refusal for want of memory names the server's
// --memory-limit.
ApiReply worker_answer(const std::string& analysis, const AnalysisLimits& limits);

// The line the child writes before the reply's body on its standard output,
// which the server reads.
std::string worker_frame(const ApiReply& reply);

// The message of a request whose analysis ran out of time.
std::string time_limit_message(double seconds);

} // namespace dravik3_tool

#endif
