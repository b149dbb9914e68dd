// The Redis connections of a node: a command thread that pipelines what is queued, in order, and
// a subscriber thread that reads this node's channel. Both reconnect on their own.
#include "server/cluster/redis_link.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <cstdio>
#include <future>
#include <memory>

namespace server::cluster {

namespace {

using Clock = std::chrono::steady_clock;

struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextFree>;

Context connectTo(const std::string& address) {
    const timeval connectTimeout{1, 0};
    redisContext* c = nullptr;
    if (address.starts_with("unix:")) {
        c = redisConnectUnixWithTimeout(address.substr(5).c_str(), connectTimeout);
    } else {
        const auto colon = address.rfind(':');
        const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
        const int port = colon == std::string::npos ? 6379 : std::stoi(address.substr(colon + 1));
        c = redisConnectWithTimeout(host.c_str(), port, connectTimeout);
    }
    Context context(c);
    if (!context || context->err)
        return nullptr;
    // A Redis that stops answering is treated as gone rather than waited on without end.
    redisSetTimeout(context.get(), timeval{2, 0});
    return context;
}

RedisValue valueOf(const redisReply* r) {
    RedisValue v;
    if (!r)
        return v;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            v.type = RedisValue::Type::Integer;
            v.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:
            v.type = r->type == REDIS_REPLY_STRING   ? RedisValue::Type::String
                     : r->type == REDIS_REPLY_STATUS ? RedisValue::Type::Status
                                                     : RedisValue::Type::Error;
            v.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            v.type = RedisValue::Type::Array;
            for (std::size_t i = 0; i < r->elements; ++i)
                v.items.push_back(valueOf(r->element[i]));
            break;
        default:
            break;
    }
    return v;
}

RedisValue errorValue(const char* why) {
    RedisValue v;
    v.type = RedisValue::Type::Error;
    v.text = why;
    return v;
}

}  // namespace

RedisLink::RedisLink(std::string address, std::string channel, Handler onMessage,
                     std::function<void()> onTick)
    : address_(std::move(address)),
      channel_(std::move(channel)),
      onMessage_(std::move(onMessage)),
      onTick_(std::move(onTick)) {}

void RedisLink::start() {
    commander_ = std::thread([this] { commandLoop(); });
    if (onMessage_)
        subscriber_ = std::thread([this] { subscribeLoop(); });
}

RedisLink::~RedisLink() {
    stop();
}

void RedisLink::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (commander_.joinable())
        commander_.join();
    if (subscriber_.joinable())
        subscriber_.join();
}

void RedisLink::command(std::vector<std::string> args, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(Job{std::move(args), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    if (done)
        done(errorValue("the node is stopping"));
}

RedisValue RedisLink::call(std::vector<std::string> args, std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<std::promise<RedisValue>>();
    auto future = promise->get_future();
    command(std::move(args), [promise](const RedisValue& v) { promise->set_value(v); });
    if (future.wait_for(timeout) != std::future_status::ready)
        return errorValue("Redis did not answer in time");
    return future.get();
}

void RedisLink::commandLoop() {
    Context c;
    auto lastTick = Clock::now() - std::chrono::seconds(2);
    auto lastAttempt = Clock::now() - std::chrono::seconds(2);
    for (;;) {
        std::deque<Job> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(200),
                           [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                batch.swap(jobs_);
                lock.unlock();
                for (auto& job : batch) {
                    if (job.done)
                        job.done(errorValue("the node is stopping"));
                }
                return;
            }
            batch.swap(jobs_);
        }
        if (!c && Clock::now() - lastAttempt > std::chrono::milliseconds(250)) {
            lastAttempt = Clock::now();
            c = connectTo(address_);
            if (c)
                lastTick = Clock::now() - std::chrono::seconds(2);  // announce ourselves at once
        }
        if (!c) {
            for (auto& job : batch) {
                if (job.done)
                    job.done(errorValue("Redis cannot be reached"));
            }
            continue;
        }
        if (Clock::now() - lastTick >= std::chrono::seconds(1)) {
            lastTick = Clock::now();
            if (onTick_)
                onTick_();  // queues its commands for the next round
        }
        // Every queued command goes out in one write, then the replies come back in order.
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& job : batch) {
            argv.clear();
            lengths.clear();
            for (const auto& a : job.args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            redisAppendCommandArgv(c.get(), static_cast<int>(argv.size()), argv.data(),
                                   lengths.data());
        }
        bool broken = false;
        for (auto& job : batch) {
            void* raw = nullptr;
            if (!broken && redisGetReply(c.get(), &raw) != REDIS_OK)
                broken = true;
            const RedisValue value = broken ? errorValue("the connection to Redis broke")
                                            : valueOf(static_cast<redisReply*>(raw));
            if (raw)
                freeReplyObject(raw);
            if (job.done)
                job.done(value);
        }
        if (broken) {
            std::fprintf(stderr, "duelvane-server: lost the connection to Redis; reconnecting\n");
            c.reset();
        }
    }
}

void RedisLink::subscribeLoop() {
    auto stopping = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    while (!stopping()) {
        Context c = connectTo(address_);
        if (!c) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            continue;
        }
        const char* argv[] = {"SUBSCRIBE", channel_.c_str()};
        const std::size_t lengths[] = {9, channel_.size()};
        void* raw = redisCommandArgv(c.get(), 2, argv, lengths);
        if (!raw)
            continue;
        freeReplyObject(raw);
        while (!stopping()) {
            pollfd p{c->fd, POLLIN, 0};
            const int ready = poll(&p, 1, 200);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            if (redisBufferRead(c.get()) != REDIS_OK)
                break;
            void* reply = nullptr;
            bool bad = false;
            while (!bad && redisGetReplyFromReader(c.get(), &reply) == REDIS_OK && reply) {
                auto* r = static_cast<redisReply*>(reply);
                if (r->type == REDIS_REPLY_ARRAY && r->elements == 3 &&
                    r->element[0]->type == REDIS_REPLY_STRING &&
                    std::string_view(r->element[0]->str, r->element[0]->len) == "message" &&
                    r->element[2]->type == REDIS_REPLY_STRING) {
                    onMessage_(std::string_view(r->element[2]->str, r->element[2]->len));
                }
                freeReplyObject(reply);
                reply = nullptr;
            }
            if (c->err)
                break;
        }
    }
}

}  // namespace server::cluster
