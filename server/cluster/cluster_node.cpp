// The node's heartbeat, the chat relay and the shared sign-in limit, each as a Lua script that
// Redis runs in one step, so that numbering and routing never race between nodes.
#include "server/cluster/cluster_node.h"

#include "server/auth/login_limiter.h"
#include "server/chat/chat_service.h"
#include "server/cluster/redis_link.h"

#include <openssl/rand.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace server::cluster {

namespace {

// How long a node counts as alive after its last heartbeat (sent every second).
constexpr const char* kAliveMillis = "3000";

// Numbers a private message on its channel and publishes it once to every live node that holds a
// connection of the recipient or the sender; nodes whose heartbeat ran out are dropped from the
// users' entries on the way. Answers 0 when the recipient has no connection anywhere.
constexpr const char* kSendScript = R"lua(
local function live(user)
  local key = 'dv:chat:u:' .. user
  local out = {}
  for _, node in ipairs(redis.call('HKEYS', key)) do
    if redis.call('EXISTS', 'dv:alive:' .. node) == 1 then
      out[#out + 1] = node
    else
      redis.call('HDEL', key, node)
    end
  end
  return out
end
local from, to, channel, text = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local targets = live(to)
if #targets == 0 then return 0 end
local counter = 'dv:chat:n:' .. channel
local number = redis.call('INCR', counter)
redis.call('EXPIRE', counter, 86400)
local payload = 'm' .. number .. '\n' .. from .. '\n' .. to .. '\n' .. channel .. '\n' .. text
local told = {}
for _, node in ipairs(targets) do
  told[node] = true
  redis.call('PUBLISH', 'dv:node:' .. node, payload)
end
if from ~= to then
  for _, node in ipairs(live(from)) do
    if not told[node] then
      told[node] = true
      redis.call('PUBLISH', 'dv:node:' .. node, payload)
    end
  end
end
return number
)lua";

// The sign-in limiter's sliding windows (as LoginLimiter keeps them in memory), one list of
// attempt times per key, shared by every node.
constexpr const char* kLimitScript = R"lua(
local now, window = tonumber(ARGV[3]), tonumber(ARGV[4])
local perAddress, perEmployee = tonumber(ARGV[5]), tonumber(ARGV[6])
local function wait(key, limit)
  while true do
    local first = redis.call('LINDEX', key, 0)
    if not first or tonumber(first) > now - window then break end
    redis.call('LPOP', key)
  end
  local n = redis.call('LLEN', key)
  if n < limit then return 0 end
  local leaves = tonumber(redis.call('LINDEX', key, n - limit)) + window
  return math.max(1, leaves - now)
end
local function count(key, limit)
  if redis.call('LLEN', key) >= 2 * limit then redis.call('LPOP', key) end
  redis.call('RPUSH', key, now)
  redis.call('EXPIRE', key, window + 60)
end
local addressKey = 'dv:login:a:' .. ARGV[1]
local employee = ARGV[2]
local employeeKey = 'dv:login:e:' .. employee
local addressWait = wait(addressKey, perAddress)
local employeeWait = 0
if employee ~= '' then employeeWait = wait(employeeKey, perEmployee) end
local allowed = addressWait == 0 and employeeWait == 0
if allowed or addressWait > 0 then count(addressKey, perAddress) end
if employee ~= '' and (allowed or employeeWait > 0) then count(employeeKey, perEmployee) end
return math.max(addressWait, employeeWait)
)lua";

std::string randomName() {
    unsigned char raw[6];
    if (RAND_bytes(raw, sizeof raw) != 1)
        throw std::runtime_error("the system's random source failed");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace

class ClusterNode::Relay final : public chat::ChatRelay {
  public:
    Relay(RedisLink& link, std::string instance, std::weak_ptr<chat::ChatService> chat)
        : link_(link), instance_(std::move(instance)), chat_(std::move(chat)) {}

    // The commands are queued under the lock, so a refresh never enters a user again after its
    // removal went out.
    void userOnline(const std::string& userId) override {
        std::lock_guard lock(mutex_);
        online_.insert(userId);
        link_.command({"HSET", "dv:chat:u:" + userId, instance_, "1"});
    }

    void userOffline(const std::string& userId) override {
        std::lock_guard lock(mutex_);
        online_.erase(userId);
        link_.command({"HDEL", "dv:chat:u:" + userId, instance_});
    }

    void send(const std::string& from, const std::string& to, const std::string& text,
              std::function<void(bool)> done) override {
        link_.command(
            {"EVAL", kSendScript, "0", from, to, chat::privateChannelName(from, to), text},
            [done = std::move(done)](const RedisValue& v) {
                done(v.type == RedisValue::Type::Integer && v.integer > 0);
            });
    }

    // A message for this node's users: "m<number>\n<from>\n<to>\n<channel>\n<text>".
    void arrived(std::string_view message) {
        std::string_view rest = message.substr(1);
        std::string_view parts[4];
        for (auto& part : parts) {
            const auto end = rest.find('\n');
            if (end == std::string_view::npos)
                return;
            part = rest.substr(0, end);
            rest.remove_prefix(end + 1);
        }
        auto chat = chat_.lock();
        if (!chat)
            return;
        chat->deliverLocal(std::string(parts[1]), std::string(parts[2]), std::string(parts[3]),
                           std::stoull(std::string(parts[0])), std::string(rest));
    }

    // After Redis lost its data (a restart), the node's users are entered again with its
    // heartbeat, so that presence mends by itself.
    void refresh() {
        std::lock_guard lock(mutex_);
        for (const auto& user : online_)
            link_.command({"HSET", "dv:chat:u:" + user, instance_, "1"});
    }

  private:
    RedisLink& link_;
    const std::string instance_;
    std::weak_ptr<chat::ChatService> chat_;
    std::mutex mutex_;
    std::unordered_set<std::string> online_;
};

class ClusterNode::Limiter final : public AttemptLimiter {
  public:
    Limiter(RedisLink& link, LoginLimiter& local) : link_(link), local_(local) {}

    std::int64_t attempt(const std::string& address, const std::string& employee,
                         std::int64_t now) override {
        const RedisValue v =
            link_.call({"EVAL", kLimitScript, "0", address, employee, std::to_string(now),
                        std::to_string(local_.windowSeconds()), std::to_string(local_.perAddress()),
                        std::to_string(local_.perEmployee())},
                       std::chrono::milliseconds(500));
        if (v.type == RedisValue::Type::Integer)
            return v.integer;
        // Without Redis each node still holds the line on its own.
        return local_.attempt(address, employee, now);
    }

  private:
    RedisLink& link_;
    LoginLimiter& local_;
};

ClusterNode::ClusterNode(const std::string& redisAddress, LoginLimiter& localLimiter)
    : instance_(randomName()) {
    link_ = std::make_unique<RedisLink>(
        redisAddress, "dv:node:" + instance_,
        [this](std::string_view message) { onMessage(message); },
        [this] {
            // A heartbeat that finds no earlier one (Redis restarted, or this node was stalled
            // past its time) enters the node's chat users again.
            link_->command({"SET", "dv:alive:" + instance_, "1", "PX", kAliveMillis, "GET"},
                           [this](const RedisValue& previous) {
                               if (previous.type != RedisValue::Type::Nil)
                                   return;
                               if (auto relay = std::atomic_load(&relay_))
                                   relay->refresh();
                           });
        });
    link_->start();
    const RedisValue pong = link_->call({"PING"}, std::chrono::seconds(3));
    if (pong.failed() || pong.type == RedisValue::Type::Nil)
        throw std::runtime_error("the cluster's Redis cannot be reached (" + pong.text + ")");
    link_->call({"SET", "dv:alive:" + instance_, "1", "PX", kAliveMillis}, std::chrono::seconds(3));
    limiter_ = std::make_unique<Limiter>(*link_, localLimiter);
    std::fprintf(stderr, "duelvane-server: cluster node %s on Redis\n", instance_.c_str());
}

ClusterNode::~ClusterNode() {
    link_->stop();
}

std::shared_ptr<chat::ChatRelay> ClusterNode::chatRelay(
    const std::shared_ptr<chat::ChatService>& chat) {
    auto relay = std::make_shared<Relay>(*link_, instance_, chat);
    std::atomic_store(&relay_, relay);
    return relay;
}

AttemptLimiter& ClusterNode::signInLimiter() {
    return *limiter_;
}

void ClusterNode::leave() {
    link_->call({"DEL", "dv:alive:" + instance_}, std::chrono::seconds(1));
}

void ClusterNode::onMessage(std::string_view message) {
    if (message.empty())
        return;
    if (message.front() == 'm') {
        if (auto relay = std::atomic_load(&relay_))
            relay->arrived(message);
    }
}

}  // namespace server::cluster
