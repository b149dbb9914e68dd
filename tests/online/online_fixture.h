// Test fixture of online play: the operator stand-in and duelvane-server on loopback ports (with
// the match timings a test asks for), and driven duelvane clients signed in as seeded employees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "driven_client.h"
#include "server_process.h"

namespace testkit {

struct Timings {
    std::string gameTimer = "5.00";  // minutes.seconds, as the backend writes them
    std::string roundTimer = "0.30";
    int mini = 5;
    // The catalogue's size: 0 keeps the seed's cards; more repeats them under new identifiers
    // and names (with the same pictures) up to that many.
    int cards = 0;
    // The seed the server deals every match from (--test-match-seed), so that a test's matches
    // run as it expects.
    std::string matchSeed = "7";
    // Rewrites the seed's card list before the server reads it (chosen values for a test).
    std::function<void(nlohmann::json& cards)> editCards;
};

class OnlineTest : public ::testing::Test {
  public:
    // Lets a client run for a while (its reports go out, its link stays alive).
    static void Idle(DrivenClient& c, double seconds);
    // The command that runs frames in real time for that long: a wait on a field that never
    // holds.
    static nlohmann::json IdleCommand(double seconds);

  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the services; each test may call it with its own timings.
    void StartServices(const Timings& timings = {});
    // The assets folder with a catalogue of those timings, and the operator stand-in: what
    // StartServices starts the server with, for a test that starts servers of its own.
    std::filesystem::path WriteAssets(const Timings& timings);
    void StartStandin();
    void StopServer();
    // A client signed in as the employee, on the menu with its catalogue; extraFlags such as
    // "--seed" go on the command line. A roomUrl replaces the room service's address (a relay
    // in front of the server, for example).
    std::unique_ptr<DrivenClient> Client(const std::string& employee,
                                         std::vector<std::string> extraFlags = {},
                                         const std::string& roomUrl = "",
                                         const std::string& chatUrl = "");

    // The inviting device picks the scope and type, is in the lobby and creates the room for the
    // user. Returns the room's name.
    std::string Host(DrivenClient& a, const std::string& scope, const std::string& type,
                     const std::string& opponentUserId);
    // The inviting device (A) picks the scope and type, is in the lobby and creates the room for
    // the user; the invited device (B) joins it by name. Returns the room's name.
    std::string HostAndJoin(DrivenClient& a, DrivenClient& b, const std::string& scope,
                            const std::string& type, const std::string& opponentUserId);

    // Sends a command to each client at once and waits for both answers, so that neither client
    // stands still (a driven client runs frames only while a command runs).
    std::pair<nlohmann::json, nlohmann::json> Both(DrivenClient& a, const nlohmann::json& toA,
                                                   DrivenClient& b, const nlohmann::json& toB);
    // Both clients wait until the match state's field holds the value.
    void BothUntilState(DrivenClient& a, DrivenClient& b, const std::string& field,
                        const nlohmann::json& equals, double timeout = 30);

    nlohmann::json State(DrivenClient& c) { return c.Must({{"cmd", "state"}}); }
    nlohmann::json Online(DrivenClient& c) { return c.Must({{"cmd", "online"}}); }
    nlohmann::json UntilState(DrivenClient& c, const std::string& field,
                              const nlohmann::json& equals, double timeout = 30);
    nlohmann::json UntilOnline(DrivenClient& c, const std::string& field,
                               const nlohmann::json& equals, double timeout = 20);

    // A settings file like duelvane.toml with [match] values replaced, for the clients started
    // after it (for example PlayerRoomWaitTime = 2.0).
    void UseMatchSettings(const std::string& replacements);
    // The server's leaderboard row of a user in a scope: {played, won}, or {0, 0} without one.
    std::pair<int, int> PlayedAndWon(const std::string& scope, int userId);

    TempDir dir;
    // The server's token secret and port (0: any free port) for the next StartServices.
    std::string tokenSecret = "online-play-test-secret-0123456789abcdef";
    int serverPort = 0;
    std::string config = DUELVANE_SOURCE_DIR "/duelvane.toml";
    std::unique_ptr<ServerProcess> standin;
    std::unique_ptr<ServerProcess> server;
    // When set ("http://127.0.0.1:PORT"), clients and the standings are reached through it (a
    // cluster's front) rather than through server.
    std::string front;
    int clients = 0;
};

// Both tables show the same hands, each from its own side.
void ExpectMirrored(const nlohmann::json& a, const nlohmann::json& b, const std::string& when);

}  // namespace testkit
