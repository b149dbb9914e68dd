// The scripted loopback HTTP server: one thread accepts, one thread serves each connection
// (keep-alive, Content-Length bodies only, which is all the client under test sends).
#include "fault_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace backendtest {
namespace {

// Serves scripted HTTP replies over real loopback sockets. The accept thread gives each connection
// its own worker, which loops in serve: read a request, record it and pick its handler in
// reply_for, then play out the reply, faults included. The mutex guards the routes, the recorded
// requests and the list of open sockets, while an atomic stop flag is polled by every wait.
// Shutdown relies on that flag plus a socket shutdown to free workers before they are joined.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error return; without it SIGPIPE would end the test process.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

std::string ReceivedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (iequals(n, name))
            return v;
    return {};
}

bool ReceivedRequest::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return iequals(h.first, name); });
}

FaultHttpServer::FaultHttpServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        throw std::runtime_error("fault server: socket() failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 64) != 0)
        throw std::runtime_error("fault server: cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Once the acceptor is joined no worker can be added, so workers_ is walked
// without the lock. The lock must be released before the joins, because each worker takes it on
// its way out.
FaultHttpServer::~FaultHttpServer() {
    stop_ = true;
    acceptor_.join();
    {
        std::lock_guard lock(mu_);
        // Wakes workers blocked in send, which do not poll the stop flag. A listed descriptor is
        // still open, since serve unlists and closes it under this same lock.
        for (int fd : open_fds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& w : workers_)
        w.join();
    ::close(listen_fd_);
}

std::string FaultHttpServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FaultHttpServer::route(const std::string& path, FaultReply reply) {
    // The reply is captured by value, so each request gets a fresh copy of the same script.
    route(path, [reply](const ReceivedRequest&) { return reply; });
}

void FaultHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(handler);
}

std::vector<ReceivedRequest> FaultHttpServer::received() const {
    std::lock_guard lock(mu_);
    return received_;
}

// Sleeps in 5 ms steps so that a long scripted delay cannot hold up the destructor. Returns false
// if the server is stopping, even when the full time has passed.
bool FaultHttpServer::sleep_unless_stopped(double seconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (stop_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stop_;
}

void FaultHttpServer::accept_loop() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 20 ms timeout bounds how long a stop can go unnoticed while no client connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        // Held across both inserts, so the new worker cannot reach its cleanup before its
        // descriptor is listed.
        std::lock_guard lock(mu_);
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

FaultReply FaultHttpServer::reply_for(const ReceivedRequest& r) {
    Handler h;
    {
        std::lock_guard lock(mu_);
        // Recorded before the route look-up, so unscripted paths show up in received() too.
        received_.push_back(r);
        auto it = routes_.find(r.path);
        if (it == routes_.end()) {
            FaultReply none;
            none.status = 404;
            return none;
        }
        h = it->second;
    }
    // Outside the lock, so that handlers of requests on different connections run side by side.
    return h(r);
}

void FaultHttpServer::serve(int fd) {
    std::string buffer;
    char chunk[4096];
    // Appends one chunk to the buffer. Returns false when the peer closes, on an error or on stop;
    // a poll timeout just checks the flag again.
    auto read_more = [&]() {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int rc = ::poll(&p, 1, 20);
            if (rc == 0)
                continue;
            if (rc < 0)
                return false;
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    };
    for (;;) {
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!read_more())
                goto done;
        {
            ReceivedRequest req;
            std::string head = buffer.substr(0, end);
            // Only the head and its blank line go; bytes already read past them stay as the body
            // or the next request.
            buffer.erase(0, end + 4);
            std::size_t line_end = head.find("\r\n");
            std::string request_line = head.substr(0, line_end);
            std::size_t sp1 = request_line.find(' ');
            std::size_t sp2 = request_line.find(' ', sp1 + 1);
            req.method = request_line.substr(0, sp1);
            // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6
            // characters from 4, "/a?x=1", and the path is "/a".
            req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
            req.path = req.target.substr(0, req.target.find('?'));
            std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
            while (pos < head.size()) {
                std::size_t e = head.find("\r\n", pos);
                // The last header line has no line end of its own, as the blank-line marker was
                // cut off with it.
                if (e == std::string::npos)
                    e = head.size();
                std::string line = head.substr(pos, e - pos);
                std::size_t colon = line.find(':');
                if (colon != std::string::npos)
                    req.headers.emplace_back(trim(line.substr(0, colon)),
                                             trim(line.substr(colon + 1)));
                pos = e + 2;
            }
            std::size_t length = 0;
            if (std::string cl = req.header("Content-Length"); !cl.empty())
                length = std::stoul(cl);
            while (buffer.size() < length)
                if (!read_more())
                    goto done;
            req.body = buffer.substr(0, length);
            buffer.erase(0, length);

            FaultReply reply = reply_for(req);
            // The delay comes before the drop check, so a reply with both set waits and then
            // closes unanswered.
            if (reply.delay_seconds > 0 && !sleep_unless_stopped(reply.delay_seconds))
                goto done;
            if (reply.drop_connection)
                goto done;
            std::string extra;
            for (const std::string& h : reply.headers)
                extra += h + "\r\n";
            if (reply.endless) {
                send_all(fd, "HTTP/1.1 " + std::to_string(reply.status) + " " +
                                 reason(reply.status) + "\r\nContent-Type: " + reply.content_type +
                                 "\r\n" + extra + "Connection: close\r\n\r\n");
                // An empty body would make the loop below spin without sending anything, so 64 KiB
                // of spaces stands in for it.
                const std::string piece = reply.body.empty() ? std::string(65536, ' ') : reply.body;
                // Runs until the client closes or the server stops. A piece is counted only once
                // it has been sent whole.
                while (!stop_ && send_all(fd, piece))
                    endless_bytes_ += static_cast<long long>(piece.size());
                goto done;
            }
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                              reason(reply.status) + "\r\nContent-Type: " + reply.content_type +
                              "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n" +
                              extra + "Connection: keep-alive\r\n\r\n";
            // The length header already announces the full body, so the client keeps waiting for
            // the rest. With a 10-byte body and a stall at 4, it gets 4 bytes and expects 6 more;
            // a stall at 0 sends headers alone.
            if (reply.stall_after_bytes >= 0) {
                out += reply.body.substr(
                    0, std::min<std::size_t>(reply.body.size(), reply.stall_after_bytes));
                send_all(fd, out);
                while (sleep_unless_stopped(0.05)) {
                }
                goto done;
            }
            out += reply.body;
            if (!send_all(fd, out))
                goto done;
        }
    }
// Every way out of the loop lands here. Unlisting and closing under one lock keeps the destructor
// from shutting down a descriptor number that has since been reused.
done:
    std::lock_guard lock(mu_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
}

}  // namespace backendtest
