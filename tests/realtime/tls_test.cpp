// wss:// end to end: a certificate authority made for the test, verification always on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "server_process.h"
#include "test_host.h"

namespace tests {
namespace {

namespace fs = std::filesystem;

// Makes a CA and a certificate for 127.0.0.1 signed by it, with the openssl command line.
struct TestPki {
    testkit::TempDir dir;
    fs::path ca, cert, key, otherCa;

    TestPki() {
        const fs::path d = dir.path();
        ca = d / "ca.pem";
        cert = d / "server.pem";
        key = d / "server.key";
        otherCa = d / "other-ca.pem";
        std::ofstream(d / "ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
        const std::string q = " >/dev/null 2>&1";
        const std::string D = d.string();
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout " + D +
            "/ca.key -out " + ca.string() + q);
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=OtherCA -keyout " + D +
            "/other.key -out " + otherCa.string() + q);
        run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + key.string() +
            " -out " + D + "/server.csr" + q);
        run("openssl x509 -req -in " + D + "/server.csr -CA " + ca.string() + " -CAkey " + D +
            "/ca.key -CAcreateserial -days 2 -extfile " + D + "/ext.cnf -out " + cert.string() + q);
    }
    static void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
};

TEST(Tls, RoomsAndChatOverWssVerifyTheServerAgainstTheConfiguredCa) {
    TestPki pki;
    HostOptions o;
    o.certFile = pki.cert.string();
    o.keyFile = pki.key.string();
    TestHost host(o);
    ASSERT_EQ(host.url("/rooms").rfind("wss://", 0), 0u);

    net::ClientSettings trusting = fastClient();
    trusting.caFile = pki.ca.string();
    RoomRecorder rec;
    net::RoomClient room(&rec, trusting);
    rec.client = &room;
    room.connect(host.url("/rooms"), "duelvane-rooms", "v1", "T", host.token("31"));
    ASSERT_TRUE(pumpUntil({&room}, [&] { return rec.has("connected"); }));
    room.joinLobby();
    room.createOrJoin("Secure", net::RoomOptions{});
    ASSERT_TRUE(pumpUntil({&room}, [&] { return room.inRoom(); }));

    ChatRecorder chatRec;
    net::ChatClient chat(&chatRec, trusting);
    chat.connect(host.url("/chat"), "duelvane-chat", "v1", host.token("31"));
    ASSERT_TRUE(pumpUntil({&chat}, [&] { return chatRec.has("connected"); }));
    const auto seq = chat.sendPrivate("31", "self");
    EXPECT_TRUE(pumpUntil(
        {&chat}, [&] { return chatRec.has("sent " + std::to_string(seq) + " delivered"); }));

    // A certificate from an authority the client does not trust is refused, whether the client
    // trusts another CA file or the system's bundle; there is no setting that skips the check.
    for (const std::string& caFile : {pki.otherCa.string(), std::string()}) {
        net::ClientSettings s = fastClient();
        s.caFile = caFile;
        RoomRecorder r;
        net::RoomClient c(&r, s);
        c.connect(host.url("/rooms"), "duelvane-rooms", "v1", "T", host.token("32"));
        ASSERT_TRUE(pumpUntil({&c}, [&] { return !r.events.empty(); })) << caFile;
        EXPECT_EQ(r.events, std::vector<std::string>{"disconnected ConnectFailed"}) << caFile;
    }
    // A missing CA file fails the connect too.
    net::ClientSettings missing = fastClient();
    missing.caFile = (pki.dir.path() / "nope.pem").string();
    RoomRecorder r;
    net::RoomClient c(&r, missing);
    c.connect(host.url("/rooms"), "duelvane-rooms", "v1", "T", host.token("33"));
    ASSERT_TRUE(pumpUntil({&c}, [&] { return !r.events.empty(); }));
    EXPECT_EQ(r.events, std::vector<std::string>{"disconnected ConnectFailed"});
}

}  // namespace
}  // namespace tests
