// One node's connections to the cluster's Redis: ordered commands from any thread, and the
// messages published to this node's own channel. hiredis stays inside redis_link.cpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server::cluster {

// A reply, copied out of hiredis's own record.
struct RedisValue {
    enum class Type { Nil, Integer, String, Status, Array, Error };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // String, Status and Error
    std::vector<RedisValue> items;
    [[nodiscard]] bool failed() const { return type == Type::Error; }
};

class RedisLink {
  public:
    using Done = std::function<void(const RedisValue&)>;
    using Handler = std::function<void(std::string_view message)>;

    // address: "unix:/path/redis.sock" or "host:port". Messages published to channel reach
    // onMessage on the subscriber's thread, in the order Redis took them. onTick runs on the
    // command thread about once a second (and after every reconnection), for heartbeats.
    RedisLink(std::string address, std::string channel, Handler onMessage,
              std::function<void()> onTick);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    // Starts the command and subscriber threads.
    void start();
    RedisLink& operator=(const RedisLink&) = delete;

    // Queues a command; commands run in the order queued, and done (if any) runs on the command
    // thread with the reply, or with an Error value when Redis cannot be reached.
    void command(std::vector<std::string> args, Done done = {});
    // Runs a command and waits for its reply at most timeout (an Error value past it).
    RedisValue call(std::vector<std::string> args, std::chrono::milliseconds timeout);

    // Stops both threads; queued commands are answered with errors. Called by the destructor.
    void stop();

  private:
    struct Job {
        std::vector<std::string> args;
        Done done;
    };
    void commandLoop();
    void subscribeLoop();

    const std::string address_;
    const std::string channel_;
    Handler onMessage_;
    std::function<void()> onTick_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread commander_;
    std::thread subscriber_;
};

}  // namespace server::cluster
