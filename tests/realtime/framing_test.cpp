// The WebSocket framing of the realtime services on the wire: frames written byte by byte over a
// plain TCP socket to the real server, and what comes back, frame by frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "net/codec.h"
#include "test_host.h"

namespace tests {
namespace {

using net::Op;

struct Frame {
    std::uint8_t first = 0;  // FIN, RSV and opcode.
    std::string payload;
    std::uint8_t opcode() const { return first & 0x0F; }
    std::uint16_t closeCode() const {
        return payload.size() < 2
                   ? 0
                   : static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                static_cast<unsigned char>(payload[1]));
    }
};

// A frame as a client writes it. `form` picks the length encoding (7, 16 or 64 bits; 0 for the
// shortest), so a test can write encodings no conforming client would.
std::string frame(std::uint8_t first, const std::string& payload, bool masked = true,
                  int form = 0) {
    const std::uint64_t len = payload.size();
    if (form == 0)
        form = len < 126 ? 7 : len <= 0xFFFF ? 16 : 64;
    std::string out;
    out.push_back(static_cast<char>(first));
    const char mask = masked ? '\x80' : '\0';
    if (form == 7) {
        out.push_back(static_cast<char>(mask | static_cast<char>(len)));
    } else if (form == 16) {
        out.push_back(static_cast<char>(mask | 126));
        out.push_back(static_cast<char>(len >> 8));
        out.push_back(static_cast<char>(len & 0xFF));
    } else {
        out.push_back(static_cast<char>(mask | 127));
        for (int i = 7; i >= 0; --i)
            out.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
    }
    if (!masked)
        return out + payload;
    const char key[4] = {'\x37', '\xfa', '\x21', '\x3d'};
    out.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out.push_back(static_cast<char>(payload[i] ^ key[i & 3]));
    return out;
}

std::string binary(const std::string& payload) {
    return frame(0x82, payload);
}

std::string closePayload(std::uint16_t code, const std::string& reason = "") {
    std::string p;
    p.push_back(static_cast<char>(code >> 8));
    p.push_back(static_cast<char>(code & 0xFF));
    return p + reason;
}

// A client on a bare socket: the upgrade by hand, then whatever frames a test writes.
class WireClient {
  public:
    WireClient(int port, const std::string& path) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("connect failed");
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        send("GET " + path +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
             "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n");
        while (in_.find("\r\n\r\n") == std::string::npos)
            if (!fill())
                throw std::runtime_error("no upgrade answer");
        const std::size_t end = in_.find("\r\n\r\n") + 4;
        answer_ = in_.substr(0, end);
        in_.erase(0, end);
    }
    ~WireClient() { ::close(fd_); }

    const std::string& answer() const { return answer_; }

    void send(const std::string& bytes) {
        std::size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            off += static_cast<std::size_t>(n);
        }
    }

    // The next frame, or nothing once the server closed the connection (or sent nothing for
    // seconds).
    std::optional<Frame> read() {
        for (;;) {
            if (in_.size() >= 2) {
                const auto* p = reinterpret_cast<const unsigned char*>(in_.data());
                EXPECT_EQ(p[1] & 0x80, 0) << "a server frame is never masked";
                std::uint64_t len = p[1] & 0x7F;
                std::size_t head = 2;
                if (len == 126 && in_.size() >= 4) {
                    len = (std::uint64_t{p[2]} << 8) | p[3];
                    head = 4;
                } else if (len == 127 && in_.size() >= 10) {
                    len = 0;
                    for (int i = 2; i < 10; ++i)
                        len = (len << 8) | p[i];
                    head = 10;
                }
                if (len < 126 || head > 2) {
                    if (in_.size() >= head + len) {
                        Frame f{p[0], in_.substr(head, len)};
                        in_.erase(0, head + len);
                        return f;
                    }
                }
            }
            if (!fill())
                return std::nullopt;
        }
    }

    // The next message the session sent, skipping control frames.
    std::optional<std::string> message() {
        while (auto f = read())
            if (f->opcode() == 0x2)
                return f->payload;
        return std::nullopt;
    }

    // Reads on until a close frame; returns it (nothing when the connection ended without one).
    std::optional<Frame> untilClose() {
        while (auto f = read())
            if (f->opcode() == 0x8)
                return f;
        return std::nullopt;
    }

    // True when the server ends the TCP connection with nothing more to read.
    bool endsWithoutMore() {
        const bool more = read().has_value();
        return !more && eof_;
    }

  private:
    bool fill() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        in_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string in_;
    std::string answer_;
    bool eof_ = false;
};

std::string hello(const std::string& token, bool resumable = false) {
    net::Writer w(Op::Hello, 1, resumable ? 5 : 4);
    w.str(token).str("duelvane-rooms").str("v1").str("wire");
    if (resumable)
        w.boolean(true);
    return w.finish();
}

std::uint32_t opOf(const std::string& message) {
    return net::Reader(message, net::Limits{}).op();
}

std::string disconnectCause(const std::string& message) {
    net::Reader r(message, net::Limits{});
    return r.op() == static_cast<std::uint32_t>(Op::Disconnect) ? r.str(0) : "";
}

class Framing : public ::testing::Test {
  protected:
    TestHost host;

    // A client whose session has been welcomed.
    std::unique_ptr<WireClient> welcomed(const std::string& user) {
        auto c = std::make_unique<WireClient>(host.port(), "/rooms");
        c->send(binary(hello(host.token(user))));
        auto m = c->message();
        EXPECT_TRUE(m && opOf(*m) == static_cast<std::uint32_t>(Op::Welcome));
        return c;
    }

    // A welcomed session is sent the bytes; the server answers with a close of that code and
    // ends the connection.
    void expectClosedWith(const std::string& bytes, std::uint16_t code, const char* name) {
        auto client = welcomed("703");
        client->send(bytes);
        auto close = client->untilClose();
        ASSERT_TRUE(close) << name;
        EXPECT_EQ(close->closeCode(), code) << name;
        EXPECT_TRUE(client->endsWithoutMore()) << name;
    }
};

TEST_F(Framing, TheUpgradeIsAnsweredAndMessagesComeInOneFrameEach) {
    WireClient c(host.port(), "/rooms");
    EXPECT_NE(c.answer().find("101"), std::string::npos);
    EXPECT_NE(c.answer().find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
    // Three messages in one write, then one message a byte at a time: each answered in order.
    net::Writer lobby(Op::JoinLobby, 2, 0);
    net::Writer ping(Op::Ping, 3, 1);
    ping.f64(1.5);
    c.send(binary(hello(host.token("701"))) + binary(lobby.finish()) + binary(ping.finish()));
    std::vector<std::uint32_t> ops;
    for (int i = 0; i < 3; ++i) {
        auto f = c.read();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->first, 0x82) << "one final binary frame a message";
        ops.push_back(opOf(f->payload));
    }
    EXPECT_EQ(ops, (std::vector<std::uint32_t>{101, 102, 109}));
    net::Writer again(Op::Ping, 4, 1);
    again.f64(2.5);
    for (char byte : binary(again.finish()))
        c.send(std::string(1, byte));
    auto pong = c.message();
    ASSERT_TRUE(pong);
    EXPECT_EQ(opOf(*pong), 109u);
}

TEST_F(Framing, FragmentsAssembleWithControlFramesBetweenThem) {
    WireClient c(host.port(), "/rooms");
    const std::string h = hello(host.token("702"));
    // HELLO in three fragments, the middle one in the 16-bit length form, a ping between them.
    const std::string a = h.substr(0, 3), b = h.substr(3, 130), rest = h.substr(133);
    ASSERT_GE(b.size(), 126u);
    c.send(frame(0x02, a) + frame(0x89, "are you there") + frame(0x00, b, true, 16));
    auto pong = c.read();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->first, 0x8A);
    EXPECT_EQ(pong->payload, "are you there");
    c.send(frame(0x8A, "unasked pong") + frame(0x80, rest));
    auto welcome = c.read();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(opOf(welcome->payload), static_cast<std::uint32_t>(Op::Welcome));

    // A large message goes out in the 16-bit length form, whole.
    net::Writer lobby(Op::JoinLobby, 2, 0);
    c.send(binary(lobby.finish()));
    net::Writer create(Op::CreateOrJoin, 3, 2);
    create.str("Framing").options(net::RoomOptions{});
    c.send(binary(create.finish()));
    net::Props big;
    for (int i = 0; i < 4; ++i)
        big.emplace_back("k" + std::to_string(i), std::string(1000, 'b'));
    net::Writer props(Op::SetProps, 4, 1);
    props.props(big);
    c.send(binary(props.finish()));
    std::optional<std::string> changed;
    while ((changed = c.message()) &&
           opOf(*changed) != static_cast<std::uint32_t>(Op::PropsChanged)) {
    }
    ASSERT_TRUE(changed);
    EXPECT_GT(changed->size(), 4000u);
}

TEST_F(Framing, FramesThatBreakTheProtocolAreClosedWithItsCode) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string ping = "p";
    const Case cases[] = {
        {"a reserved bit", frame(0xC2, "x")},
        {"an unmasked frame", frame(0x82, "x", false)},
        {"a reserved data opcode", frame(0x83, "x")},
        {"a reserved control opcode", frame(0x8B, "x")},
        {"a fragmented ping", frame(0x09, ping)},
        {"a ping of 126 bytes", frame(0x89, std::string(126, 'p'))},
        {"a continuation with no message", frame(0x80, "x")},
        {"a new message inside a fragmented one", frame(0x02, "x") + frame(0x82, "y")},
        {"a short length in the 16-bit form", frame(0x82, "x", true, 16)},
        {"a short length in the 64-bit form", frame(0x82, "x", true, 64)},
        {"a 64-bit length with its top bit set",
         std::string("\x82\xff\x80\x00\x00\x00\x00\x00\x00\x01", 10)},
        {"a close of one byte", frame(0x88, "x")},
        {"a close with a code nobody may send", frame(0x88, closePayload(1005))},
        {"a close with a code out of range", frame(0x88, closePayload(999))},
    };
    for (const Case& c : cases)
        expectClosedWith(c.bytes, 1002, c.name);
}

TEST_F(Framing, TheSizeCapRefusesWithTheCauseOrCutsFarLargerMessages) {
    // Past the message limit but within four times it, the session is refused with its cause
    // (also in the 64-bit length form and in fragments); beyond that the frame is not read at all.
    const std::string over(16 * 1024 + 1, 'x');
    const std::string fourTimes(64 * 1024, 'x');
    {
        auto c = welcomed("704");
        c->send(binary(over));
        auto m = c->message();
        ASSERT_TRUE(m);
        EXPECT_EQ(disconnectCause(*m), "ProtocolError");
    }
    {
        auto c = welcomed("705");
        c->send(frame(0x82, fourTimes, true, 64));
        auto m = c->message();
        ASSERT_TRUE(m);
        EXPECT_EQ(disconnectCause(*m), "ProtocolError");
    }
    {
        auto c = welcomed("706");
        c->send(frame(0x02, over) + frame(0x80, over));
        auto m = c->message();
        ASSERT_TRUE(m);
        EXPECT_EQ(disconnectCause(*m), "ProtocolError");
    }
    // Only the header of the frame too large to read goes out: the server has read all it was
    // sent when it closes, so the close frame is not lost to a reset.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string tooLarge = frame(0x82, fourTimes + "x", true, 64).substr(0, 14);
    const std::string second = frame(0x80, std::string(40 * 1024, 'y')).substr(0, 8);
    const Case cases[] = {
        {"one frame", tooLarge},
        {"fragments", frame(0x02, std::string(30 * 1024, 'x')) + second},
    };
    for (const Case& k : cases)
        expectClosedWith(k.bytes, 1009, k.name);
}

TEST_F(Framing, CloseHandshakesRunFromEitherSide) {
    {
        // The client closes: the server answers with the client's code and ends the connection.
        auto c = welcomed("708");
        c->send(frame(0x88, closePayload(1001, "going away")));
        auto close = c->untilClose();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->closeCode(), 1001);
        EXPECT_TRUE(c->endsWithoutMore());
    }
    {
        // An empty close is answered with an empty one.
        auto c = welcomed("709");
        c->send(frame(0x88, ""));
        auto close = c->untilClose();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->payload, "");
        EXPECT_TRUE(c->endsWithoutMore());
    }
    {
        // BYE: the server closes once the outbox is out and ends the connection on the answer;
        // messages after BYE are not read.
        auto c = welcomed("710");
        net::Writer bye(Op::Bye, 2, 0);
        net::Writer ping(Op::Ping, 3, 1);
        ping.f64(1);
        c->send(binary(bye.finish()) + binary(ping.finish()));
        auto close = c->read();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->opcode(), 0x8) << "nothing before the close";
        EXPECT_EQ(close->closeCode(), 1000);
        c->send(frame(0x88, closePayload(1000)));
        EXPECT_TRUE(c->endsWithoutMore());
    }
    {
        // A DISCONNECT is followed by the server's close.
        auto c = welcomed("711");
        c->send(frame(0x81, "text"));
        auto m = c->message();
        ASSERT_TRUE(m);
        EXPECT_EQ(disconnectCause(*m), "ProtocolError");
        auto close = c->read();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->closeCode(), 1000);
    }
}

}  // namespace
}  // namespace tests
