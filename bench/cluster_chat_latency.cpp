// Times private messages from a user on one chat address to a user on another: each message is
// sent once the one before arrived (and at most 80 a second, under the services' rate limit), from
// its send to its arrival at the recipient. Prints one
// JSON line: {"messages":N,"p50_us":..,"p99_us":..,"max_us":..}.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/chat_client.h"
#include "server/auth/token_service.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Inbox : net::ChatListener {
    bool connected = false;
    std::size_t received = 0;
    void onConnected() override { connected = true; }
    void onPrivateMessage(const net::PrivateMessage&) override { ++received; }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"cluster_chat_latency: private message delivery times between two chat addresses"};
    std::string fromUrl, toUrl, secretFile;
    int messages = 500;
    app.add_option("--from", fromUrl, "ws:// address of the sender's chat service");
    app.add_option("--to", toUrl, "ws:// address of the recipient's chat service");
    app.add_option("--secret-file", secretFile, "the servers' token secret")->required();
    app.add_option("--messages", messages, "messages to time");
    std::int64_t tokensFrom = 0;
    int tokenCount = 0;
    app.add_option("--print-tokens-from", tokensFrom,
                   "print tokens for user ids from this one instead (one a line: id token)");
    app.add_option("--print-tokens", tokenCount, "how many tokens --print-tokens-from prints");
    CLI11_PARSE(app, argc, argv);

    std::string secret;
    std::ifstream(secretFile) >> secret;
    server::TokenService tokens(secret, std::chrono::hours(1));
    if (tokenCount > 0) {
        // For a load tool that posts as many users: each of them needs a token of its own.
        for (int i = 0; i < tokenCount; ++i)
            std::printf("%lld %s\n", static_cast<long long>(tokensFrom + i),
                        tokens.issue(tokensFrom + i).c_str());
        return 0;
    }
    net::ClientSettings settings;
    Inbox sender, recipient;
    net::ChatClient a(&sender, settings), b(&recipient, settings);
    a.connect(fromUrl, "duelvane-chat", "v1", tokens.issue(801));
    b.connect(toUrl, "duelvane-chat", "v1", tokens.issue(802));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((!sender.connected || !recipient.connected) && Clock::now() < deadline) {
        a.service();
        b.service();
    }
    if (!sender.connected || !recipient.connected) {
        std::fprintf(stderr, "cluster_chat_latency: could not connect\n");
        return 1;
    }
    // The recipient's presence reaches the sender's node: wait until a message gets through.
    for (std::size_t before = recipient.received; recipient.received == before;) {
        a.sendPrivate("802", "warm-up");
        const auto until = Clock::now() + std::chrono::milliseconds(200);
        while (recipient.received == before && Clock::now() < until) {
            a.service();
            b.service();
        }
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "cluster_chat_latency: no message got through\n");
            return 1;
        }
    }
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(messages));
    const std::string text =
        "You were invited to play <b>Bench</b> for <b>CLASSIC</b> Game - <b>DEALERSHIP</b> Group#"
        "801aBcDeF";
    auto nextSend = Clock::now();
    for (int i = 0; i < messages; ++i) {
        while (Clock::now() < nextSend) {
            a.service();
            b.service();
        }
        nextSend += std::chrono::microseconds(12500);
        const std::size_t before = recipient.received;
        const auto sent = Clock::now();
        a.sendPrivate("802", text);
        while (recipient.received == before) {
            a.service();
            b.service();
            if (Clock::now() - sent > std::chrono::seconds(5)) {
                std::fprintf(stderr, "cluster_chat_latency: message %d was lost\n", i);
                return 1;
            }
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
    };
    std::printf("{\"messages\":%d,\"p50_us\":%.0f,\"p99_us\":%.0f,\"max_us\":%.0f}\n", messages,
                at(0.5), at(0.99), micros.back());
    return 0;
}
