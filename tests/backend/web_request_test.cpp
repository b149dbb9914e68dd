// The engine's web client against the scripted loopback server: forms, statuses, failures,
// time-outs, pictures, cancellation and connection reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/engine.h"
#include "engine/picture_decode.h"
#include "engine/web_request.h"
#include "fault_http_server.h"
#include "test_pictures.h"

using namespace backendtest;
using engine::WebOutcome;

namespace {

// Drives the engine's web client against a scripted loopback server and checks what was sent, how
// each transfer ended and when completions ran. A request is a handle: the caller must keep it
// while frames are pumped, since dropping it cancels the transfer. Its response is read once
// done() holds. The fixture serves most tests; those about connection limits, lifetime and the
// journal build their own client, because they need other settings or must end it themselves.
class WebRequestTest : public ::testing::Test {
  protected:
    engine::Engine eng;
    engine::WebClient web{eng};
    FaultHttpServer server;

    // Takes the handle over and gives it back, so the transfer stays alive during the wait. A
    // time-out is reported with the address, and the test goes on.
    engine::WebRequest wait(engine::WebRequest r, double timeout = 10) {
        EXPECT_TRUE(pump_until(
            eng, [&] { return r.done(); }, timeout))
            << r.url();
        return r;
    }
};

// Checks the body as it went over the wire. In "a b&c=d/é" the blank becomes %20, & %26, = %3D and
// / %2F, and é its two UTF-8 bytes %C3%A9; unescaped, the & and = would read as a further field.
TEST_F(WebRequestTest, FormPostKeepsRepeatedFieldsInOrderAndEncodesValues) {
    server.route("/v1/api/matchwin", FaultReply{200, R"({"success":true})"});
    engine::WebForm form;
    form.add_field("leader_board_type", 1)
        .add_field("user_id", "17")
        .add_field("score", "75")
        .add_field("score", "0")
        .add_field("note", "a b&c=d/é");
    auto r = wait(web.post_form(server.base() + "/v1/api/matchwin", form,
                                {"MatchWin", {{"Authorization", "Bearer secret-token"}}}));
    EXPECT_EQ(r.response().outcome, WebOutcome::Success);
    EXPECT_EQ(r.response().status, 200);
    EXPECT_EQ(r.response().body, R"({"success":true})");
    // The length of the body above, counted in bytes.
    EXPECT_EQ(r.response().bytes, 16u);

    auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body,
              "leader_board_type=1&user_id=17&score=75&score=0&note=a%20b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(got[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer secret-token");

    // The journal keeps the label, the fields in order and header names, never a header value.
    ASSERT_EQ(web.journal().size(), 1u);
    const auto& sent = web.journal()[0];
    EXPECT_EQ(sent.label, "MatchWin");
    EXPECT_EQ(sent.method, "POST");
    ASSERT_EQ(sent.fields.size(), 5u);
    // Index 3 is the second "score": the repeated field has its own entry and did not overwrite
    // the first.
    EXPECT_EQ(sent.fields[3], (std::pair<std::string, std::string>{"score", "0"}));
    // The token was sent as a header value, so the journal may show just the header's name.
    EXPECT_EQ(sent.header_names, std::vector<std::string>{"Authorization"});
}

// An empty form is still a POST and states a length of 0. Each request is waited for before the
// next, so the order received is fixed.
TEST_F(WebRequestTest, EmptyFormPostsAnEmptyBodyAndGetSendsNone) {
    server.route("/cardlist", FaultReply{200, "{}"});
    server.route("/brands", FaultReply{200, "[]"});
    wait(web.post_form(server.base() + "/cardlist", {}));
    wait(web.get(server.base() + "/brands"));
    auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].header("Content-Length"), "0");
    EXPECT_EQ(got[1].method, "GET");
    EXPECT_FALSE(got[1].has_header("Authorization"));
}

TEST_F(WebRequestTest, CompletionRunsInTheServicingStepNeverInsideTheCall) {
    server.route("/x", FaultReply{200, "ok"});
    int calls = 0;
    std::uint64_t frame_seen = 0;
    auto r = web.get(server.base() + "/x", {}, [&](const engine::WebResponse& resp) {
        ++calls;
        // The frame count at the completion; above zero, it shows that a frame was running or had
        // run.
        frame_seen = eng.frame_count();
        EXPECT_EQ(resp.body, "ok");
    });
    // No frame has been pumped since the call, so a completion run from inside get() would show
    // here.
    EXPECT_EQ(calls, 0);
    wait(std::move(r));
    EXPECT_EQ(calls, 1);
    EXPECT_GT(frame_seen, 0u);
}

// A status of 400 or more ends as ProtocolError, unlike a broken connection: the status and the
// body are kept, and the error text is the reply's status line.
TEST_F(WebRequestTest, HttpErrorStatusIsAFinishedTransferWithItsBody) {
    struct Case {
        int status;
        std::string body;
        std::string error;
    };
    for (const Case& c :
         {Case{404, "", "HTTP/1.1 404 Not Found"},
          Case{500, R"({"success":false})", "HTTP/1.1 500 Internal Server Error"},
          Case{401, R"({"message":"Unauthenticated."})", "HTTP/1.1 401 Unauthorized"}}) {
        server.route("/e", FaultReply{c.status, c.body});
        auto r = wait(web.get(server.base() + "/e"));
        EXPECT_EQ(r.response().outcome, WebOutcome::ProtocolError) << c.status;
        EXPECT_EQ(r.response().status, c.status);
        EXPECT_EQ(r.response().error, c.error);
        EXPECT_EQ(r.response().body, c.body);
    }
}

// The prepare step runs once, on another thread, for a body of at least kPrepareOffFrameBytes,
// whatever the status. A body one byte shorter, or no reply at all, leaves it uncalled. When it
// throws, the result is empty but the transfer still counts as it came.
TEST_F(WebRequestTest, ALongReplyIsPreparedOffTheFrameAndAShortOneIsLeftToTheCompletion) {
    const std::string long_body(engine::WebClient::kPrepareOffFrameBytes, 'x');
    // The test's own thread runs the frames, so its id is what the prepare step is compared with.
    const std::thread::id frame = std::this_thread::get_id();
    struct Case {
        const char* name;
        FaultReply reply;
        bool throws;
        bool prepared;
    };
    FaultReply dropped;
    dropped.drop_connection = true;
    for (const Case& c : {Case{"long", {200, long_body}, false, true},
                          Case{"long error", {500, long_body}, false, true},
                          Case{"short", {200, long_body.substr(1)}, false, false},
                          Case{"no reply", dropped, false, false},
                          Case{"prepare fails", {200, long_body}, true, false}}) {
        SCOPED_TRACE(c.name);
        server.route("/p", c.reply);
        // Atomic because the prepare step writes them from another thread. It holds references to
        // them, so the wait below must end before they go out of scope.
        std::atomic<int> runs{0};
        std::atomic<bool> on_frame{false};
        engine::WebRequestOptions options;
        options.prepare = [&](std::string_view body) -> std::shared_ptr<const void> {
            ++runs;
            on_frame = std::this_thread::get_id() == frame;
            if (c.throws)
                throw std::runtime_error("unreadable");
            return std::make_shared<const std::size_t>(body.size());
        };
        auto r = wait(web.get(server.base() + "/p", options));
        EXPECT_EQ(runs, c.prepared || c.throws ? 1 : 0);
        EXPECT_FALSE(on_frame);
        // The result travels as a pointer to void; the cast must name the type that the prepare
        // step made.
        const auto* size = static_cast<const std::size_t*>(r.response().prepared.get());
        ASSERT_EQ(size != nullptr, c.prepared);
        if (size) {
            EXPECT_EQ(*size, long_body.size());
        }
        // The reply itself is as it came, prepared or not.
        EXPECT_EQ(r.response().body, c.reply.body);
        EXPECT_EQ(r.response().outcome, c.reply.drop_connection ? WebOutcome::ConnectionError
                                        : c.reply.status >= 400 ? WebOutcome::ProtocolError
                                                                : WebOutcome::Success);
    }
}

TEST_F(WebRequestTest, RefusedAndDroppedConnectionsAreConnectionErrors) {
    // A port that was just free: nothing listens there any more.
    int closed_port;
    {
        // This server lives just long enough to be given a port; its end frees the port again.
        FaultHttpServer gone;
        closed_port = gone.port();
    }
    auto refused = wait(web.get("http://127.0.0.1:" + std::to_string(closed_port) + "/"));
    EXPECT_EQ(refused.response().outcome, WebOutcome::ConnectionError);
    // No reply came, so there is no status to report.
    EXPECT_EQ(refused.response().status, 0);
    EXPECT_FALSE(refused.response().error.empty());

    FaultReply drop;
    drop.drop_connection = true;
    server.route("/drop", drop);
    auto dropped = wait(web.get(server.base() + "/drop"));
    EXPECT_EQ(dropped.response().outcome, WebOutcome::ConnectionError);
}

TEST_F(WebRequestTest, StalledTransferFailsAfterTheLowSpeedTime) {
    engine::WebSettings s;
    // Shortened to one second so that the test need not sit through the usual limit.
    s.low_speed_seconds = 1;
    web.set_settings(s);
    FaultReply stall{200, std::string(1000, 'x')};
    // The reply promises 1000 bytes but stops before the first, so the connection stays open with
    // nothing moving.
    stall.stall_after_bytes = 0;
    server.route("/stall", stall);
    auto r = wait(web.get(server.base() + "/stall"), 15);
    EXPECT_EQ(r.response().outcome, WebOutcome::ConnectionError);
    // A little under the one second set, to leave room for how time is measured. An earlier end
    // would mean that something else broke the transfer.
    EXPECT_GE(r.response().seconds, 0.9);
}

TEST_F(WebRequestTest, SlowReplyIsWaitedForWithoutBlockingFrames) {
    FaultReply slow{200, "late"};
    slow.delay_seconds = 0.5;
    server.route("/slow", slow);
    auto before = eng.frame_count();
    auto r = wait(web.get(server.base() + "/slow"));
    EXPECT_EQ(r.response().body, "late");
    // Frames went on while the reply was outstanding.
    EXPECT_GT(eng.frame_count() - before, 20u);
}

// The bytes decide and not the declared type: two of the replies claim image/png but cannot be
// decoded. They end as DataProcessingError, with a reason and no picture.
TEST_F(WebRequestTest, PictureDownloadsDecodePngAndJpegAndRefuseOtherData) {
    server.route("/a.png", FaultReply{200, make_png(12, 7), "image/png"});
    server.route("/b.jpg", FaultReply{200, make_jpeg(16, 9), "image/jpeg"});
    server.route("/c.png", FaultReply{200, "<html>not a picture</html>", "image/png"});
    // A PNG's signature and header chunk take 33 bytes, so a cut at 40 leaves a readable size but
    // no pixels.
    server.route("/d.png", FaultReply{200, make_png(12, 7).substr(0, 40), "image/png"});

    auto png = wait(web.get_picture(server.base() + "/a.png"));
    ASSERT_EQ(png.response().outcome, WebOutcome::Success);
    ASSERT_TRUE(png.response().picture);
    EXPECT_EQ(png.response().picture->width, 12);
    EXPECT_EQ(png.response().picture->height, 7);
    EXPECT_EQ(png.response().picture->rgba.size(), 12u * 7 * 4);
    // The default red of make_png.
    EXPECT_EQ(png.response().picture->rgba[0], 200);

    auto jpg = wait(web.get_picture(server.base() + "/b.jpg"));
    ASSERT_TRUE(jpg.response().picture);
    EXPECT_EQ(jpg.response().picture->width, 16);
    EXPECT_EQ(jpg.response().picture->height, 9);

    for (const char* bad : {"/c.png", "/d.png"}) {
        auto r = wait(web.get_picture(server.base() + bad));
        EXPECT_EQ(r.response().outcome, WebOutcome::DataProcessingError) << bad;
        EXPECT_FALSE(r.response().picture) << bad;
        EXPECT_FALSE(r.response().error.empty()) << bad;
        // The bytes did arrive, so the failure lies in decoding and not in the transfer.
        EXPECT_GT(r.response().bytes, 0u) << bad;
    }
}

// Each download is waited for before the next begins, so the first connection is free again and no
// second one is needed.
TEST_F(WebRequestTest, SequentialDownloadsReuseOneConnection) {
    server.route("/p.png", FaultReply{200, make_png(4, 4), "image/png"});
    for (int i = 0; i < 3; ++i)
        wait(web.get_picture(server.base() + "/p.png"));
    EXPECT_EQ(server.received().size(), 3u);
    EXPECT_EQ(server.connections_accepted(), 1);
}

// More transfers to one host than may run at once, on one network thread and on three: the rest
// wait their turn and go out as connections come free, over no more connections than the limit
// in all, and none is left waiting once its turn has come (curl's own queue now and then left
// some until the network thread's idle wake-up, a second later). Those dropped in a burst end
// without their completion and the others complete; one download after another keeps to one
// connection.
TEST(WebClientQueue, TransfersBeyondTheConnectionLimitWaitTheirTurnOnEveryNetworkThread) {
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("network threads " + std::to_string(threads));
        engine::Engine eng;
        engine::WebSettings settings;
        settings.network_threads = threads;
        engine::WebClient web(eng, settings);
        FaultReply picture{200, make_png(32, 32), "image/png"};
        picture.delay_seconds = 0.02;
        // Five times the limit, so that four fifths of a burst have to wait for a connection.
        const int count = 5 * engine::WebClient::kConnectionsPerOrigin;
        // The handles are returned for the caller to hold; letting them go here would cancel the
        // burst. The number after "?" gives each request its own address, though all match one
        // route.
        auto burst = [&](FaultHttpServer& server, int& completions) {
            std::vector<engine::WebRequest> pictures;
            for (int i = 0; i < count; ++i)
                pictures.push_back(
                    web.get_picture(server.base() + "/p.png?" + std::to_string(i), {},
                                    [&](const engine::WebResponse&) { ++completions; }));
            return pictures;
        };

        // Each part has a server of its own, so the connection counts start from zero.
        FaultHttpServer server;
        server.route("/p.png", picture);
        int completions = 0;
        auto pictures = burst(server, completions);
        ASSERT_TRUE(pump_until(eng, [&] { return web.in_flight() == 0; }));
        double slowest = 0;
        for (const auto& p : pictures) {
            EXPECT_EQ(p.response().outcome, WebOutcome::Success) << p.url();
            slowest = std::max(slowest, p.response().seconds);
        }
        EXPECT_EQ(completions, count);
        EXPECT_EQ(server.received().size(), static_cast<std::size_t>(count));
        EXPECT_LE(server.connections_accepted(), engine::WebClient::kConnectionsPerOrigin);
        // Five turns of 20 ms, however busy the machine, are far from a second.
        EXPECT_LT(slowest, 0.9);

        FaultHttpServer dropping;
        dropping.route("/p.png", picture);
        completions = 0;
        // The handles this replaces have all finished, so dropping them cancels nothing.
        pictures = burst(dropping, completions);
        // Cancels numbers 0, 5, 10 and so on. As count is a multiple of five, that is exactly
        // count / 5 requests, and the rest must complete.
        for (int i = 0; i < count; i += 5)
            pictures[static_cast<std::size_t>(i)].cancel();
        ASSERT_TRUE(pump_until(eng, [&] { return web.in_flight() == 0; }));
        for (int i = 0; i < count; ++i) {
            if (i % 5 != 0) {
                EXPECT_EQ(pictures[static_cast<std::size_t>(i)].response().outcome,
                          WebOutcome::Success);
            }
        }
        EXPECT_EQ(completions, count - count / 5);

        FaultHttpServer plain;
        plain.route("/p.png", FaultReply{200, make_png(4, 4), "image/png"});
        // Kept one at a time: the next download starts after the last is done, unlike in the
        // bursts.
        for (int i = 0; i < 3; ++i) {
            auto r = web.get_picture(plain.base() + "/p.png");
            ASSERT_TRUE(pump_until(eng, [&] { return r.done(); }));
        }
        EXPECT_EQ(plain.connections_accepted(), 1);
    }
}

// The handle goes out of scope while the reply is still held back. The transfer is gone at once,
// without another frame, and the completion does not run later.
TEST_F(WebRequestTest, DroppingTheHandleCancelsTheTransferAndItsCompletion) {
    FaultReply slow{200, "late"};
    slow.delay_seconds = 0.3;
    server.route("/slow", slow);
    bool called = false;
    {
        auto r = web.get(server.base() + "/slow", {},
                         [&](const engine::WebResponse&) { called = true; });
        pump_for(eng, 0.05);
        EXPECT_EQ(web.in_flight(), 1u);
    }
    EXPECT_EQ(web.in_flight(), 0u);
    // Runs on past the 0.3 s delay, by when a reply would have reached a completion that was still
    // attached.
    pump_for(eng, 0.5);
    EXPECT_FALSE(called);
}

// The handle outlives its client here. The client's end finishes the transfer as a
// ConnectionError, so a caller polling done() is not left waiting for ever.
TEST(WebClientLifetime, ClientGoneFirstLeavesHandlesCancelled) {
    FaultHttpServer server;
    FaultReply slow{200, "late"};
    slow.delay_seconds = 0.3;
    server.route("/slow", slow);
    engine::Engine eng;
    engine::WebRequest r;
    {
        engine::WebClient web(eng);
        EXPECT_EQ(engine::WebClient::current(), &web);
        r = web.get(server.base() + "/slow");
    }
    EXPECT_EQ(engine::WebClient::current(), nullptr);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.response().outcome, WebOutcome::ConnectionError);
    // The engine must still be able to run a frame after the client has gone.
    eng.run_frame(1.0 / 60);
}

TEST(PictureDecode, PlaceholderIsOneSharedPictureAndDecodeRefusesHugeHeaders) {
    auto p = engine::placeholder_picture();
    ASSERT_TRUE(p);
    // Equal pointers: both calls give the same picture, which is how is_placeholder can tell it
    // from a decoded one.
    EXPECT_EQ(p, engine::placeholder_picture());
    EXPECT_TRUE(engine::is_placeholder(p));
    EXPECT_FALSE(engine::is_placeholder(engine::decode_picture(make_png(2, 2))));

    // A PNG header claiming 100000 x 100000 pixels is refused before any allocation.
    std::string png = make_png(1, 1);
    // 100000 is 0x000186A0, and PNG stores its numbers with the highest byte first.
    const unsigned char big[4] = {0x00, 0x01, 0x86, 0xA0};
    for (int i = 0; i < 4; ++i) {
        // Width and height stand at bytes 16 and 20, after the 8-byte signature and the header
        // chunk's length and type, 4 bytes each.
        png[16 + i] = static_cast<char>(big[i]);
        png[20 + i] = static_cast<char>(big[i]);
    }
    std::string why;
    EXPECT_FALSE(engine::decode_picture(png, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(engine::decode_picture("", &why));
    EXPECT_EQ(why, "no data");
}

}  // namespace

namespace {

// Sends ten requests more than the journal may hold. The handles are dropped at once, yet the
// entries stay, as a request is noted when it is sent.
TEST(WebClientJournal, KeepsTheLatestRequestsWithinItsLimit) {
    engine::Engine eng;
    engine::WebClient web(eng);
    // Requests to a closed port fail at once; only the journal matters here.
    for (std::size_t i = 0; i < engine::WebClient::kJournalLimit + 10; ++i)
        web.get("http://127.0.0.1:1/" + std::to_string(i), {"Probe", {}});
    EXPECT_LE(web.journal().size(), engine::WebClient::kJournalLimit);
    // The size may drop below the limit but not under half of it, which leaves the journal free to
    // discard old entries several at a time.
    EXPECT_GE(web.journal().size(), engine::WebClient::kJournalLimit / 2);
    // Numbering starts at 0, so the last of limit + 10 requests is limit + 9: the newest entry is
    // kept and the oldest go.
    EXPECT_EQ(web.journal().back().url,
              "http://127.0.0.1:1/" + std::to_string(engine::WebClient::kJournalLimit + 9));
}

}  // namespace
