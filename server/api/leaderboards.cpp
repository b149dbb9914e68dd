// The in-memory leaderboards: rows kept in rank order, replies built once per change and gzipped.
#include "server/api/leaderboards.h"

#include "server/api/clock.h"
#include "server/http/entity.h"

#include <sys/resource.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace server {

namespace {

// Keeps each scope's counters sorted by rank in memory and serves them as JSON and gzip replies
// cached by filter. Changes arrive one at a time through userSaved() and counterChanged(), or in
// bulk through reload(), and raise the version of the scopes they touch. A cached reply counts
// only while its version equals its scope's, so writers never touch the cache; build() replaces
// stale replies. Rows, players and the change count are guarded by dataMutex_, the cache by
// cacheMutex_, and builds run singly under buildMutex_.
std::string quotedText(const std::string& text) {
    // Bytes that are not UTF-8 become U+FFFD, as in every other reply.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Sorting the brands lets listed() compare two lists in one pass, and keeps a mere change of order
// from looking like a changed player in userSaved() and reload().
BoardPlayer playerOf(const User& user) {
    BoardPlayer player{user.playerName, user.dealerCode, user.brands};
    std::sort(player.brands.begin(), player.brands.end());
    return player;
}

}  // namespace

// The scope must stay the first character and a single digit, because build() reads it back from
// the key when it drops stale entries. A dealership filter gives "2|d|D1", a brand filter
// "3|b|x|y"; brands in another order would make a second entry for the same rows.
std::string BoardFilter::key() const {
    std::string out = std::to_string(scope);
    if (kind == LeaderFilter::SameDealership) {
        out += "|d|" + dealerCode;
    } else if (kind == LeaderFilter::SharedBrand) {
        out += "|b";
        for (const auto& brand : brands)
            out += "|" + brand;
    }
    return out;
}

Leaderboards::Leaderboards(Store& store, int reloadSeconds) : store_(store) {
    // The first load runs before the thread starts, so a load that throws leaves no running thread
    // behind in a half-built object.
    reload();
    if (reloadSeconds > 0)
        reloader_ = std::thread([this, reloadSeconds] { reloadLoop(reloadSeconds); });
}

Leaderboards::~Leaderboards() {
    {
        // The flag is set under the mutex the loop waits with; otherwise the notification could
        // fall between the loop's test and its sleep, and the join would last until the next
        // interval.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    if (reloader_.joinable())
        reloader_.join();
}

// Best share of wins first (the same double division the store's ordering used), then more
// wins, then the lower user id.
bool Leaderboards::ranksBefore(const Row& a, const Row& b) {
    // Someone with no matches gets a share of 0 instead of a division by zero. With 3 of 4 and 6
    // of 8 won both shares are 0.75, so the 6 wins go first; the user id settles full ties and
    // makes the order strict, as the sort and the binary search need.
    const double ra = a.played > 0 ? static_cast<double>(a.won) / static_cast<double>(a.played) : 0;
    const double rb = b.played > 0 ? static_cast<double>(b.won) / static_cast<double>(b.played) : 0;
    if (ra != rb)
        return ra > rb;
    if (a.won != b.won)
        return a.won > b.won;
    return a.userId < b.userId;
}

// The old row is found by user id, since its former rank cannot be told from the new numbers. It
// must go before the insertion, or the user would be listed twice. The caller holds dataMutex_
// exclusively.
void Leaderboards::place(std::vector<Row>& rows, const Row& row) {
    auto old = std::find_if(rows.begin(), rows.end(),
                            [&](const Row& r) { return r.userId == row.userId; });
    if (old != rows.end())
        rows.erase(old);
    rows.insert(std::lower_bound(rows.begin(), rows.end(), row, ranksBefore), row);
}

void Leaderboards::userSaved(const User& user) {
    BoardPlayer player = playerOf(user);
    std::unique_lock lock(dataMutex_);
    // Counted even if the player turns out unchanged, so that a reload which read the store before
    // this save is discarded rather than applied.
    ++changes_;
    auto it = players_.find(user.id);
    if (it != players_.end() && it->second == player)
        return;
    players_[user.id] = std::move(player);
    // Names, dealer codes and brands feed the replies of every scope, so all versions rise,
    // whereas a counter change raises just its own.
    for (auto& version : versions_)
        ++version;
}

void Leaderboards::counterChanged(const CounterRow& row) {
    if (row.scope < 1 || row.scope > 4)
        return;
    std::unique_lock lock(dataMutex_);
    ++changes_;
    auto& rows = rows_[static_cast<std::size_t>(row.scope)];
    // Counters only grow. Notices of other nodes' commits can arrive after a newer local one;
    // an older row is then ignored.
    auto held = std::find_if(rows.begin(), rows.end(),
                             [&](const Row& r) { return r.userId == row.userId; });
    if (held != rows.end() && (held->played > row.played || held->won > row.won))
        return;
    place(rows_[static_cast<std::size_t>(row.scope)],
          Row{row.userId, row.played, row.won, row.createdAt, row.updatedAt});
    ++versions_[static_cast<std::size_t>(row.scope)];
}

std::optional<BoardPlayer> Leaderboards::player(std::int64_t userId) const {
    std::shared_lock lock(dataMutex_);
    auto it = players_.find(userId);
    if (it == players_.end())
        return std::nullopt;
    return it->second;
}

// Reads players_ without locking, so the caller must hold dataMutex_; build() does. A player with
// an empty dealer code matches no dealership, not even a filter whose code is empty.
bool Leaderboards::listed(const BoardFilter& filter, std::int64_t userId) const {
    auto it = players_.find(userId);
    if (it == players_.end())
        return false;  // counters of a user the store does not know are never listed
    const BoardPlayer& p = it->second;
    switch (filter.kind) {
        case LeaderFilter::Everyone:
            return true;
        case LeaderFilter::SameDealership:
            return !p.dealerCode.empty() && p.dealerCode == filter.dealerCode;
        case LeaderFilter::SharedBrand: {
            auto a = p.brands.begin();
            auto b = filter.brands.begin();
            // Both lists are sorted, so stepping past the smaller name cannot skip a match:
            // {"a","c"} against {"b","c"} passes "a", then "b", and meets at "c".
            while (a != p.brands.end() && b != filter.brands.end()) {
                if (*a == *b)
                    return true;
                if (*a < *b) {
                    ++a;
                } else {
                    ++b;
                }
            }
            return false;
        }
    }
    return false;
}

// The versions are atomic, so this takes cacheMutex_ alone and does not wait for a writer or a
// build holding dataMutex_. The scope indexes an array of five and must be in range.
std::shared_ptr<const BoardReply> Leaderboards::cached(const BoardFilter& filter) const {
    const std::string key = filter.key();
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(key);
    if (it == cache_.end() ||
        it->second.version != versions_[static_cast<std::size_t>(filter.scope)].load())
        return nullptr;
    return it->second.reply;
}

std::shared_ptr<const BoardReply> Leaderboards::build(const BoardFilter& filter) {
    std::lock_guard building(buildMutex_);
    if (auto fresh = cached(filter))
        return fresh;

    const auto scope = static_cast<std::size_t>(filter.scope);
    std::uint64_t version = 0;
    std::string text = R"({"success":true,"message":"Leaderboard","data":[)";
    {
        std::shared_lock lock(dataMutex_);
        version = versions_[scope].load();
        text.reserve(rows_[scope].size() * 160 + 64);
        const std::string typeField = ",\"leaderboard_type\":" + std::to_string(filter.scope);
        bool first = true;
        for (const Row& row : rows_[scope]) {
            if (!listed(filter, row.userId))
                continue;
            if (!first)
                text += ',';
            first = false;
            text += "{\"id\":" + std::to_string(row.userId);
            text += typeField;
            text += ",\"player_name\":" + quotedText(players_.at(row.userId).playerName);
            text += ",\"played\":" + std::to_string(row.played);
            text += ",\"won\":" + std::to_string(row.won);
            text += ",\"created_at\":\"" + isoTime(row.createdAt);
            text += "\",\"updated_at\":\"" + isoTime(row.updatedAt) + "\"}";
        }
    }
    text += "]}";

    auto reply = std::make_shared<BoardReply>();
    reply->etag = entityTag(text, "");
    reply->gzipEtag = entityTag(text, "-gz");
    reply->gzip = std::make_shared<const std::string>(gzipOf(text));
    reply->json = std::make_shared<const std::string>(std::move(text));

    std::lock_guard lock(cacheMutex_);
    // Replies per dealership and brand set are many but small; drop the stale ones past a bound.
    if (cache_.size() >= 1000) {
        std::erase_if(cache_, [this](const auto& item) {
            const auto& [key, entry] = item;
            return entry.version != versions_[static_cast<std::size_t>(key[0] - '0')].load();
        });
        if (cache_.size() >= 1000)
            cache_.clear();
    }
    cache_[filter.key()] = Entry{version, reply};
    return reply;
}

bool Leaderboards::reload() {
    std::uint64_t before = 0;
    {
        std::shared_lock lock(dataMutex_);
        // The store is read without holding dataMutex_, so requests go on meanwhile. Comparing
        // this count afterwards tells whether a local change came in between, which the loaded
        // copy might lack.
        before = changes_;
    }
    std::array<std::vector<Row>, 5> rows;
    for (const CounterRow& c : store_.allCounters()) {
        if (c.scope >= 1 && c.scope <= 4) {
            rows[static_cast<std::size_t>(c.scope)].push_back(
                Row{c.userId, c.played, c.won, c.createdAt, c.updatedAt});
        }
    }
    for (auto& scopeRows : rows)
        std::sort(scopeRows.begin(), scopeRows.end(), ranksBefore);
    std::unordered_map<std::int64_t, BoardPlayer> players;
    for (const User& user : store_.allUsers())
        players.emplace(user.id, playerOf(user));

    std::unique_lock lock(dataMutex_);
    if (changes_ != before)
        return false;
    for (std::size_t scope = 1; scope < rows.size(); ++scope) {
        // Versions rise only where the data differs, so a reload that finds nothing new keeps the
        // cached replies valid.
        if (rows_[scope] != rows[scope]) {
            rows_[scope] = std::move(rows[scope]);
            ++versions_[scope];
        }
    }
    if (players_ != players) {
        players_ = std::move(players);
        for (auto& version : versions_)
            ++version;
    }
    return true;
}

void Leaderboards::reloadLoop(int seconds) {
    // A background thread's niceness: reading every counter and user from the store takes tens
    // of milliseconds, and taken from a network thread's core it lengthened the replies' tail.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(stopMutex_);
    while (!stopWake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_; })) {
        lock.unlock();
        try {
            reload();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "duelvane-server: reloading the leaderboards failed: %s\n",
                         e.what());
        }
        lock.lock();
    }
}

}  // namespace server
