// The HTTP layer of dravik3 serve and its safety: the token every request
// carries, the Host header checked against the bound address (no DNS
// rebinding), the request body limited, security headers on every reply,
// the page's files and the API routed, a pool of threads, and a clean stop
// on SIGINT and SIGTERM.
#ifndef DRAVIK3_TOOL_SERVE_HTTP_H
#define DRAVIK3_TOOL_SERVE_HTTP_H

#include <cstddef>
#include <functional>
#include <string>

namespace dravik3_tool {

struct ServeSettings {
    std::string address = "127.0.0.1"; // an IP address, v4 or v6
    int port = 0;                      // 0: a free port, chosen by the system
    std::size_t body_limit = std::size_t{64} << 20U; // bytes of a request body
    std::string token;                 // empty: made from the system's random source
    // Called at the first SIGINT or SIGTERM, before the port is closed (the
    // requests in progress are then answered), and at a second one, which
    // stops the process at once: with no hook it exits with status 1.
    std::function<void()> on_stop;
    std::function<void()> on_stop_at_once;
};

// What a running server tells its starter once it listens.
struct ServeStarted {
    std::string url;     // the page's address with ?token=...
    std::string address; // bound address and port, as a browser sends it in Host
    int port = 0;
};

// A token of 256 bits from the system's random source, in hexadecimal.
// Throws DataError when the source cannot be read.
std::string random_token();

// Serves until SIGINT or SIGTERM reaches the process, then stops: requests
// in progress are finished, the port is closed and the function returns.
// A second signal meanwhile ends the process at once (on_stop_at_once).
// `started` is called once the port is bound. Throws DataError when the
// address cannot be bound.
void serve(const ServeSettings& settings, const std::function<void(const ServeStarted&)>& started);

} // namespace dravik3_tool

#endif
