// Test fixture: a small HTTP/1.1 server on an ephemeral loopback port whose replies are scripted
// per path, for the failure paths a real server does not take on demand (error statuses, empty or
// broken bodies, slow or stalled replies, a dropped connection).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace backendtest {

struct FaultReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    double delay_seconds = 0;  // wait this long before answering at all
    // Send the headers and this many bytes of the body, then nothing more (until the test ends).
    int stall_after_bytes = -1;
    bool drop_connection = false;  // close the connection without any reply
    // Send the headers without a length and then the body over and over, for as long as the
    // client reads: a reply that never ends.
    bool endless = false;
    // Extra header lines ("Retry-After: 30"), each sent as given.
    std::vector<std::string> headers;
};

struct ReceivedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // target without the query
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The first header of that name (any letter case), or the empty text.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

class FaultHttpServer {
  public:
    using Handler = std::function<FaultReply(const ReceivedRequest&)>;

    FaultHttpServer();
    ~FaultHttpServer();
    FaultHttpServer(const FaultHttpServer&) = delete;
    FaultHttpServer& operator=(const FaultHttpServer&) = delete;

    // "http://127.0.0.1:PORT"
    std::string base() const;
    int port() const { return port_; }

    // Scripts the reply for a path (the target without its query). Unscripted paths answer 404
    // with an empty body.
    void route(const std::string& path, FaultReply reply);
    void route(const std::string& path, Handler handler);

    std::vector<ReceivedRequest> received() const;
    int connections_accepted() const { return connections_.load(); }
    // Bytes of endless bodies sent so far.
    long long endless_bytes_sent() const { return endless_bytes_.load(); }

  private:
    void accept_loop();
    void serve(int fd);
    FaultReply reply_for(const ReceivedRequest& r);
    bool sleep_unless_stopped(double seconds) const;

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<long long> endless_bytes_{0};
    std::thread acceptor_;
    mutable std::mutex mu_;
    std::vector<std::thread> workers_;
    std::vector<int> open_fds_;
    std::map<std::string, Handler> routes_;
    std::vector<ReceivedRequest> received_;
};

}  // namespace backendtest
