// The listener at its limits: at its connection cap, and flooded by idle peers.
#include "http_client.h"
#include "raw_socket.h"
#include "server/http/http_server.h"
#include "server_process.h"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// CPU seconds another process has used so far, from /proc.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

server::HttpResponse ping(const server::HttpRequest&) {
    return server::HttpResponse::json(200, "{}");
}

// One keep-alive HTTP/1.1 connection that makes requests by hand.
struct Client {
    boost::asio::io_context io;
    tcp::socket socket{io};
    beast::flat_buffer buffer;

    explicit Client(int port) {
        socket.connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port)});
    }
    unsigned get(const std::string& token = "") {
        http::request<http::empty_body> req(http::verb::get, "/ping", 11);
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty())
            req.set(http::field::authorization, "Bearer " + token);
        http::write(socket, req);
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return res.result_int();
    }
};

TEST(ListenerLimits, AtTheCapTheLongestIdleGuestIsShedBeforeASignedInUser) {
    server::HttpServerOptions options;
    options.threads = 2;
    options.maxConnections = 3;
    options.verifyToken = [](std::string_view token) { return token == "valid"; };
    server::HttpServer listener(options);
    listener.router().add({"GET"}, "/ping", ping, server::Work::Inline);
    listener.start();

    Client member(listener.port());  // idle longest, but signed in
    ASSERT_EQ(member.get("valid"), 200u);
    Client forged(listener.port());  // a token that does not verify counts for nothing
    ASSERT_EQ(forged.get("forged"), 200u);
    // A connection falls idle when the server's write of its reply has completed, which may come
    // after the client has read the reply: without a pause the next connection's reply, on the
    // listener's other thread, could make that one idle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Client guest(listener.port());
    ASSERT_EQ(guest.get(), 200u);

    Client newcomer(listener.port());
    EXPECT_EQ(newcomer.get(), 200u) << "a newcomer at the cap is served";
    EXPECT_TRUE(testkit::closedByServer(forged.socket.native_handle(), std::chrono::seconds(20)))
        << "the guest idle longest made room";
    EXPECT_FALSE(testkit::closedByServer(guest.socket.native_handle(), std::chrono::seconds(0)));
    EXPECT_EQ(member.get(), 200u) << "the signed-in user kept the connection";
}

TEST(ListenerLimits, AFloodOfIdleConnectionsNeitherSpinsNorLocksOutANewClient) {
    // Started with a low soft limit under a higher hard one, as many systems start services.
    testkit::TempDir dir;
    testkit::ServerProcess server(
        "/usr/bin/prlimit",
        {"--nofile=128:256", DUELVANE_SERVER_BIN, "--port", "0", "--data",
         (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR, "--threads", "2"},
        dir.path(), {"DUELVANE_TOKEN_SECRET=flood-test-secret-0123456789-0123456789"});
    std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && !line.starts_with("Max open files")) {
    }
    EXPECT_NE(line.find(" 256 "), std::string::npos)
        << "the soft limit rises to the hard one: " << line;
    EXPECT_EQ(line.find(" 128 "), std::string::npos) << line;

    std::vector<int> flood;
    for (int i = 0; i < 400; ++i) {
        const int fd = testkit::connectIdle(server.port());
        if (fd >= 0)
            flood.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = processCpuSeconds(server.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(processCpuSeconds(server.pid()) - before, 0.3)
        << "CPU seconds the server used in one second of idle connections";

    // Well before the 30 s idle time-out frees any descriptor.
    testkit::RequestOptions soon;
    soon.timeoutSeconds = 15;
    const testkit::Reply reply = testkit::get(server.baseUrl() + "/v1/api/cardlist", soon);
    EXPECT_EQ(reply.status, 200) << reply.error;
    testkit::closeAll(flood);
}

}  // namespace
