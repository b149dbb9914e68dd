// The listener in process: routing answers, body limits and the WebSocket upgrade hand-over.
#include "http_client.h"
#include "server/http/form.h"
#include "server/http/http_server.h"
#include "server/http/upgrade_registry.h"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <future>
#include <memory>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// Echoes one text message back with a prefix, as a realtime service would run its session.
struct EchoSession : std::enable_shared_from_this<EchoSession> {
    explicit EchoSession(beast::tcp_stream&& stream) : ws(std::move(stream)) {}
    // The stream, buffer and reply are members because the asynchronous operations go on using
    // them after start has returned.
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::string reply;

    // Accepts the upgrade, reads one message and writes it back, each step begun in the completion
    // handler of the one before. Each handler holds a shared pointer to the session, which keeps
    // it alive between steps; after an error no further step begins and the last pointer goes. The
    // session must already be owned by a shared_ptr, or shared_from_this throws.
    void start(server::UpgradeRequest&& request) {
        ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return;
            self->ws.async_read(self->buffer, [self](beast::error_code ec, std::size_t) {
                if (ec)
                    return;
                self->reply = "echo:" + beast::buffers_to_string(self->buffer.data());
                self->ws.text(true);
                // The asio buffer only points at the text, so the reply has to stay in the session
                // until the write completes.
                self->ws.async_write(boost::asio::buffer(self->reply),
                                     [self](beast::error_code, std::size_t) {});
            });
        });
    }
};

// Gives each test its own running server with an echo route, a route that throws and a WebSocket
// echo. Everything is registered before the server starts, so no request can arrive ahead of its
// route.
class Listener : public ::testing::Test {
  protected:
    void SetUp() override {
        server::HttpServerOptions options;
        // Low enough that the 4096-byte post in RoutesAndRefusals exceeds it, while the short form
        // posts fit.
        options.bodyLimit = 1024;
        options.threads = 2;
        http = std::make_unique<server::HttpServer>(options);
        http->router().add({"POST"}, "/v1/api/echo", [](const server::HttpRequest& request) {
            auto form = server::Form::parse(request.body);
            return server::HttpResponse::json(
                200, "{\"value\":\"" + form->last("v").value_or("") + "\"}");
        });
        http->router().add({"GET"}, "/boom",
                           [](const server::HttpRequest&) -> server::HttpResponse {
                               throw std::runtime_error("handler fault");
                           });
        http->upgrades().addUpgrade(
            "/echo",
            [](beast::tcp_stream&& stream, server::UpgradeRequest&& request) {
                // This shared pointer is a temporary that ends with the statement; from then on
                // the pending handler's copy keeps the session alive.
                std::make_shared<EchoSession>(std::move(stream))->start(std::move(request));
            },
            nullptr);
        http->start();
        base = http->baseUrl();
    }

    std::unique_ptr<server::HttpServer> http;
    std::string base;
};

TEST_F(Listener, RoutesAndRefusals) {
    struct Case {
        const char* name;
        testkit::Reply reply;
        long status;
    };
    // The requests are made while this table is being filled, one after another in the order
    // written. The loop below only compares replies already received.
    const Case cases[] = {
        {"routed", testkit::postForm(base + "/v1/api/echo", {{"v", "1"}, {"v", "2"}}), 200},
        {"unknown path", testkit::postForm(base + "/v1/api/none", {}), 404},
        {"wrong method", testkit::get(base + "/v1/api/echo"), 405},
        {"too large", testkit::postRaw(base + "/v1/api/echo", std::string(4096, 'a'), "text/plain"),
         413},
        {"handler fault", testkit::get(base + "/boom"), 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body << c.reply.error;
        EXPECT_EQ(c.reply.body.front(), '{') << c.name << " answers JSON";
    }
    // The first case posted "v=1&v=2", so a handler that took the first value would answer 1.
    EXPECT_EQ(cases[0].reply.body, R"({"value":"2"})") << "the last of a repeated field counts";
}

// Plays the client with synchronous calls, each of which blocks until it is done, so io never
// needs to be run.
TEST_F(Listener, WebSocketUpgradeIsHandedToTheRegisteredHandler) {
    boost::asio::io_context io;
    tcp::resolver resolver(io);
    websocket::stream<tcp::socket> ws(io);
    boost::asio::connect(ws.next_layer(),
                         resolver.resolve("127.0.0.1", std::to_string(http->port())));
    ws.handshake("127.0.0.1", "/echo");
    ws.text(true);
    // The temporary string lives until the end of the statement, which is long enough because
    // write returns only after sending.
    ws.write(boost::asio::buffer(std::string("hello")));
    beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), "echo:hello");

    // An upgrade to a path nobody registered is refused like an unknown path.
    websocket::stream<tcp::socket> other(io);
    boost::asio::connect(other.next_layer(),
                         resolver.resolve("127.0.0.1", std::to_string(http->port())));
    // The TCP connection itself succeeds; it is the handshake that throws, as it accepts nothing
    // but a valid switch to WebSocket.
    EXPECT_THROW(other.handshake("127.0.0.1", "/nothing"), beast::system_error);
}

TEST(Form, ParsesRepeatsEscapesAndRefusesBadEscapes) {
    auto form = server::Form::parse("a=1&b=two+words%21&a=3&empty=&flag");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->last("a"), "3");
    EXPECT_EQ(form->all("a"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(form->last("b"), "two words!");
    // A field that is present without a value differs from a missing one: "empty=" and a bare
    // "flag" both give an empty text, while "missing" gives no value at all.
    EXPECT_EQ(form->last("empty"), "");
    EXPECT_EQ(form->last("flag"), "");
    EXPECT_FALSE(form->last("missing"));
    // One bad escape refuses the whole form, whether its digits are not hexadecimal (%zz) or the
    // text ends after one digit (%4).
    EXPECT_FALSE(server::Form::parse("a=%zz"));
    EXPECT_FALSE(server::Form::parse("a=%4"));
    // Encoding writes a space as %20, although parsing also accepts a plus for it.
    EXPECT_EQ(server::percentEncode("a/b c%"), "a%2Fb%20c%25");
}

}  // namespace

namespace {

// With a single network thread, /fast can answer while /slow waits only if the waiting happens
// elsewhere, on the one worker. The slow handler is released after the fast reply has come, so its
// body shows whether the order held.
TEST(ListenerWork, ABlockingHandlerDoesNotHoldUpTheNetworkThread) {
    server::HttpServerOptions options;
    options.threads = 1;
    options.workerThreads = 1;
    server::HttpServer http(options);
    std::promise<void> release;
    // A shared future can be copied, so the handler holds its own copy and may wait on it in more
    // than one call.
    std::shared_future<void> released = release.get_future().share();
    http.router().add({"GET"}, "/slow", [released](const server::HttpRequest&) {
        // Waits until the test has had its inline answer; the bound only keeps a broken build from
        // hanging.
        const bool inTime =
            released.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        return server::HttpResponse::json(200, inTime ? "{\"slow\":true}" : "{\"slow\":false}");
    });
    http.router().add(
        {"GET"}, "/fast",
        [](const server::HttpRequest&) { return server::HttpResponse::json(200, "{}"); },
        server::Work::Inline);
    http.start();
    // The request needs a thread of its own, since get blocks until /slow answers and the test
    // must go on to ask for /fast.
    auto slow =
        std::async(std::launch::async, [&] { return testkit::get(http.baseUrl() + "/slow"); });
    EXPECT_EQ(testkit::get(http.baseUrl() + "/fast").status, 200);
    // Must come after the /fast request: releasing earlier would let /slow finish at once and the
    // test would prove nothing.
    release.set_value();
    EXPECT_EQ(slow.get().body, "{\"slow\":true}")
        << "the inline route answered while the blocking one waited";
}

}  // namespace
