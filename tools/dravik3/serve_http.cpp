// The HTTP layer of dravik3 serve (serve_http.h), on cpp-httplib.
//
// Every request must carry the token: in the X-Dravik3-Token header (the
// page's API calls), in ?token= (the printed URL), or in the cookie the
// page's first load sets (HttpOnly, SameSite=Strict: the page's own files
// only; the API takes the header alone). The Host header must name the
// bound address and port (or localhost, on a loopback address), so that a
// page of another site whose name was pointed at this address is refused.
#include "serve_http.h"

#include "serve_api.h"
#include "serve_assets.h"
#include "tool_errors.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string_view>
#include <sys/random.h>
#include <thread>
#include <unistd.h>

namespace dravik3_tool {
namespace {

constexpr const char* token_header = "X-Dravik3-Token";
constexpr const char* cookie_name = "dravik3_token";

// Compares without stopping at the first difference.
bool same_secret(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string cookie_token(const httplib::Request& req)
{
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = std::string(cookie_name) + "=";
    std::size_t from = 0;
    while (from < cookies.size()) {
        std::size_t end = std::min(cookies.find(';', from), cookies.size());
        std::string_view item(cookies.data() + from, end - from);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        if (item.substr(0, key.size()) == key)
            return std::string(item.substr(key.size()));
        from = end + 1;
    }
    return "";
}

bool is_ip_literal(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool is_loopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1";
}

bool is_any(const std::string& address)
{
    return address == "0.0.0.0" || address == "::";
}

// The Host header a browser sends for this address and port.
std::string host_of(const std::string& address, int port)
{
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

class Guard {
public:
    Guard(std::string address, int port, std::string token, std::size_t body_limit)
        : address_(std::move(address)), port_(port), token_(std::move(token)), body_limit_(body_limit)
    {
    }

    // The host header: the bound address and port; localhost too on a
    // loopback address; any address literal on a bind to every address.
    bool host_ok(const std::string& given) const
    {
        // Host names are compared without regard to case.
        std::string host = given;
        for (char& c : host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string suffix = ":" + std::to_string(port_);
        if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        const std::string name = host.substr(0, host.size() - suffix.size());
        if (host == host_of(address_, port_))
            return true;
        if (is_loopback(address_) && name == "localhost")
            return true;
        return is_any(address_) && is_ip_literal(name);
    }

    // What is wrong with the request (the status and message), or status 0.
    std::pair<int, std::string> check(const httplib::Request& req) const
    {
        if (!host_ok(req.get_header_value("Host")))
            return {421, "this server answers requests to " + host_of(address_, port_) +
                             " only (the Host header names another)"};
        const bool api = req.path.rfind("/api/", 0) == 0;
        bool token = same_secret(req.get_header_value(token_header), token_);
        if (!api) {
            token = token || (req.has_param("token") && same_secret(req.get_param_value("token"), token_)) ||
                    same_secret(cookie_token(req), token_);
        }
        if (!token)
            return {403, api ? "the request lacks this server's token (the page sends it in the " +
                                   std::string(token_header) + " header)"
                             : "open the address the server printed, with its ?token=..."};
        // The API reads JSON only: a form's body would be parsed into
        // parameters before any handler could refuse it.
        if (api && req.method == "POST" && req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
            return {415, "send the request as JSON (Content-Type: application/json)"};
        // A body is taken with its length stated only: the limit is checked
        // before any of it is read, and a chunked body would be read whole
        // before any check could be made.
        if (req.has_header("Transfer-Encoding"))
            return {411, "send the request body with a Content-Length (a body in chunks, Transfer-Encoding: " +
                             req.get_header_value("Transfer-Encoding") + ", is not taken)"};
        if (req.has_header("Content-Length")) {
            const std::string length = req.get_header_value("Content-Length");
            unsigned long long bytes = 0;
            bool number = !length.empty() && length.size() < 20 &&
                          length.find_first_not_of("0123456789") == std::string::npos;
            if (number)
                bytes = std::stoull(length);
            if (!number || bytes > body_limit_)
                return {413, body_too_large(length)};
        }
        return {0, ""};
    }

    std::string body_too_large(const std::string& length) const
    {
        return "the request body" + (length.empty() ? std::string() : " of " + length + " bytes") +
               " is larger than the " + std::to_string(body_limit_ >> 20U) + " MiB (" +
               std::to_string(body_limit_) + " bytes) this server takes";
    }

    const std::string& token() const { return token_; }

private:
    std::string address_;
    int port_;
    std::string token_;
    std::size_t body_limit_;
};

void reply_error(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    res.set_content(api_error(message, status == 413 || status == 415 ? 2 : 1), "application/json; charset=utf-8");
}

httplib::Headers security_headers()
{
    return {
        {"Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; object-src 'none'; "
                                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
}

} // namespace

std::string random_token()
{
    std::array<unsigned char, 32> bytes{};
    std::size_t have = 0;
    // Bounded: getrandom returns at most what was asked, at least 1 byte
    // or an error, for a buffer this small in one call nearly always.
    for (int attempt = 0; attempt < 100 && have < bytes.size(); ++attempt) {
        const ssize_t got = ::getrandom(bytes.data() + have, bytes.size() - have, 0);
        if (got < 0 && errno != EINTR)
            throw DataError(std::string("cannot read the system's random source: ") + std::strerror(errno));
        if (got > 0)
            have += static_cast<std::size_t>(got);
    }
    if (have < bytes.size())
        throw DataError("cannot read the system's random source: it gave too few bytes");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4U];
        out += hex[b & 15U];
    }
    return out;
}

void serve(const ServeSettings& settings, const std::function<void(const ServeStarted&)>& started)
{
    // SIGINT and SIGTERM are taken by one thread that stops the server; the
    // server's threads, made after this, inherit the blocked mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // SIGUSR1 wakes that thread when the server ended by itself.
    sigaddset(&stop_signals, SIGUSR1);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);

    httplib::Server server;
    // One server a port: the library's default socket options would share
    // the port (SO_REUSEPORT) with another server already listening on it,
    // which would then answer every other connection.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::string token = settings.token.empty() ? random_token() : settings.token;
    server.set_payload_max_length(settings.body_limit);
    server.set_read_timeout(30, 0);
    server.set_write_timeout(30, 0);
    server.set_keep_alive_timeout(5);
    server.set_default_headers(security_headers());

    int port = settings.port;
    if (port == 0)
        port = server.bind_to_any_port(settings.address);
    else if (!server.bind_to_port(settings.address, port))
        port = -1;
    if (port <= 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw DataError("cannot listen on " + host_of(settings.address, settings.port) +
                        ": the address is not this machine's, or the port is taken");
    }
    const Guard guard(settings.address, port, token, settings.body_limit);

    server.set_pre_routing_handler([&guard](const httplib::Request& req, httplib::Response& res) {
        const auto [status, message] = guard.check(req);
        if (status == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        reply_error(res, status, message);
        // The body refused is left unread: the connection ends with the
        // answer, so that none of it is read as a next request.
        if (status == 411 || status == 413)
            res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse([&guard](const httplib::Request& req,
                                                                           httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
            reply_error(res, 413, guard.body_too_large(req.get_header_value("Content-Length")));
        else if (res.status == 404)
            reply_error(res, 404, "nothing at " + req.path);
        else
            reply_error(res, res.status, "the request could not be served (HTTP " + std::to_string(res.status) + ")");
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.Get(R"(/[A-Za-z0-9_.\-]*)", [&guard](const httplib::Request& req, httplib::Response& res) {
        const Asset* asset = find_asset(req.path);
        if (!asset) {
            reply_error(res, 404, "nothing at " + req.path);
            return;
        }
        if (req.path == "/" || req.path == "/index.html")
            res.set_header("Set-Cookie", std::string(cookie_name) + "=" + guard.token() +
                                             "; Path=/; HttpOnly; SameSite=Strict");
        res.set_content(asset->bytes.data(), asset->bytes.size(), std::string(asset->type).c_str());
    });
    server.Post(R"(/api/([a-z]+))", [](const httplib::Request& req, httplib::Response& res) {
        const ApiReply reply = api_call(req.matches[1].str(), req.body);
        res.status = reply.status;
        if (reply.status == 200)
            res.set_header("X-Dravik3-Report", "offset=" + std::to_string(reply.report_offset) +
                                                   "; length=" + std::to_string(reply.report_size));
        // With a charset named the reply is sent as it is: compressing
        // megabytes of report would take longer than the analysis.
        res.set_content(reply.body, "application/json; charset=utf-8");
    });

    std::atomic<bool> ended{false};
    std::thread stopper([&server, &ended, &settings, stop_signals] {
        // The first stop signal stops the server, which answers the
        // requests in progress; the second stops the process at once.
        // Bounded: the second ends the process, and the wake-up comes once
        // the server has ended.
        bool stopping = false;
        for (;;) {
            int signal = 0;
            if (sigwait(&stop_signals, &signal) != 0)
                continue;
            if (signal == SIGUSR1) {
                if (ended.load())
                    return;
                continue;
            }
            if (!stopping) {
                stopping = true;
                if (settings.on_stop)
                    settings.on_stop();
                server.stop();
                continue;
            }
            if (settings.on_stop_at_once)
                settings.on_stop_at_once();
            std::_Exit(1);
        }
    });
    ServeStarted s;
    s.port = port;
    s.address = host_of(settings.address, port);
    s.url = "http://" + s.address + "/?token=" + token;
    started(s);
    const bool listened = server.listen_after_bind();
    // Wakes the stopper when the server ended by itself.
    ended.store(true);
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGUSR1);
        stopper.join();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!listened)
        throw DataError("the server on " + s.address + " stopped: it could not accept connections");
}

} // namespace dravik3_tool
