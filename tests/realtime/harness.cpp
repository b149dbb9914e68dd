// Recording listeners and the servicing loop of the realtime tests.
#include "harness.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace tests {

// Turns what room and chat clients report into plain text lines that tests compare exactly. Each
// notification formats its arguments, property and call values through the describe overloads, and
// ends in add, which appends to the events list that has searches. Nothing is reported unless a
// client is serviced, so pumpUntil alternates between testing a condition and servicing the
// clients it is given, and pumpFor does the same with a condition that stays false.
std::string describe(const net::Arg& arg) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                return x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The quotes keep the string '5' apart from the number 5. Quotes inside the text
                // are not escaped.
                return "'" + x + "'";
            } else {
                // The remaining alternative is a sequence of numbers: 1 and 2 give [1,2], and an
                // empty one gives [].
                std::string s = "[";
                for (std::size_t i = 0; i < x.size(); ++i)
                    s += (i ? "," : "") + std::to_string(x[i]);
                return s + "]";
            }
        },
        arg);
}

std::string describe(const net::PropValue& value) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "nil";
            } else if constexpr (std::is_same_v<T, bool>) {
                return x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(x);
            } else if constexpr (std::is_same_v<T, double>) {
                // A stream's default format keeps six significant digits, so 0.1234567 reads
                // 0.123457, and 2.0 reads 2, the same text as the integer 2.
                std::ostringstream o;
                o << x;
                return o.str();
            } else {
                return "'" + x + "'";
            }
        },
        value);
}

// The line is stored before the callback runs, so onEvent already finds it through has. The
// callback receives this function's own copy, which stays valid even if a nested add makes the
// vector reallocate.
void RoomRecorder::add(std::string e) {
    events.push_back(e);
    if (onEvent)
        onEvent(e);
}

// Matches a whole line, not a part: "left 2" does not find "left 2 master=1".
bool RoomRecorder::has(const std::string& e) const {
    return std::find(events.begin(), events.end(), e) != events.end();
}

// Gives for example "joined Quiet me=2 master=1 players=1:1,2:2," with a comma after the last
// player too. Without a client set the line is just "joined".
void RoomRecorder::onRoomJoined() {
    std::string e = "joined";
    if (client) {
        e += " " + client->roomName() + " me=" + std::to_string(client->myActor()) +
             " master=" + std::to_string(client->masterActor()) + " players=";
        for (const auto& p : client->players())
            e += std::to_string(p.actor) + ":" + p.userId + ",";
    }
    add(e);
}

void RoomRecorder::onJoinFailed(std::int32_t code, const std::string& message) {
    add("failed " + std::to_string(code) + " " + message);
}

void RoomRecorder::onPlayerEntered(const net::PlayerInfo& p) {
    add("entered " + std::to_string(p.actor) + ":" + p.userId + ":" + p.nick);
}

// The master is read from the client while the notification runs, so the line shows whom the
// client holds as master at that moment; -1 stands for no client set.
void RoomRecorder::onPlayerLeft(const net::PlayerInfo& p) {
    add("left " + std::to_string(p.actor) +
        " master=" + std::to_string(client ? client->masterActor() : -1));
}

void RoomRecorder::onPropsChanged(const net::Props& changes) {
    std::string e = "props";
    for (const auto& [k, v] : changes)
        e += " " + k + "=" + describe(v);
    add(e);
}

void RoomRecorder::onRpc(std::int32_t from, const std::string& method, const net::Args& args) {
    std::string e = "rpc " + std::to_string(from) + " " + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        e += (i ? "," : "") + describe(args[i]);
    add(e + ")");
}

void RoomRecorder::onError(std::int32_t code, const std::string& message) {
    add("error " + std::to_string(code) + " " + message);
}

void RoomRecorder::onDisconnected(net::DisconnectCause cause) {
    add("disconnected " + std::string(net::causeName(cause)));
}

bool ChatRecorder::has(const std::string& e) const {
    return std::find(events.begin(), events.end(), e) != events.end();
}

void ChatRecorder::onDisconnected(net::DisconnectCause cause) {
    add("disconnected " + std::string(net::causeName(cause)));
}

void ChatRecorder::onPrivateMessage(const net::PrivateMessage& m) {
    messages.push_back(m);
    add("message " + m.from + " " + m.channel + " #" + std::to_string(m.number) + " " + m.text);
}

void ChatRecorder::onSent(std::uint64_t seq, bool delivered) {
    add("sent " + std::to_string(seq) + (delivered ? " delivered" : " not-delivered"));
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// timeout, and the last round of servicing still counts. The deadline follows real time, whatever
// clock the clients use. An empty client list just polls, which suits waiting for server threads.
bool pumpUntil(std::initializer_list<net::ClientCore*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        for (net::ClientCore* c : clients)
            c->service();
        // Yields the processor between rounds, so server threads in the same process can make
        // progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(std::initializer_list<net::ClientCore*> clients, std::chrono::milliseconds time) {
    pumpUntil(
        clients, [] { return false; }, time);
}

// A ping every 0.05 seconds against a time-out of 1.5 leaves room for about 30 pings before a link
// counts as lost.
net::ClientSettings fastClient() {
    net::ClientSettings s;
    s.pingIntervalSeconds = 0.05;
    s.timeoutSeconds = 1.5;
    s.connectTimeoutSeconds = 2;
    return s;
}

std::string testToken(const std::string& userId) {
    return "test-token:" + userId;
}

}  // namespace tests
