// The connection table: a count and two lists of idle connections, oldest idle at the front.
#include "server/http/connection_table.h"

namespace server {

// Tracks open connections so that the longest idle one can be dropped at the cap. An entry is
// counted from construction until leave or shedOne clears listed_, after which it never returns to
// a list. All of this state, the entries' flags included, changes under the table's one mutex;
// makeIdle and unlistIdle expect it to be held.
ConnectionTable::Entry::Entry(ConnectionTable& table, std::function<void()> shed)
    : table_(table), shed_(std::move(shed)) {
    std::lock_guard lock(table_.mutex_);
    ++table_.count_;
    table_.makeIdle(*this);
}

ConnectionTable::Entry::~Entry() {
    leave();
}

void ConnectionTable::Entry::busy() {
    std::lock_guard lock(table_.mutex_);
    if (listed_)
        table_.unlistIdle(*this);
}

void ConnectionTable::Entry::idle() {
    std::lock_guard lock(table_.mutex_);
    if (listed_) {
        table_.unlistIdle(*this);
        table_.makeIdle(*this);
    }
}

void ConnectionTable::Entry::signedIn() {
    std::lock_guard lock(table_.mutex_);
    // Read first, because unlistIdle clears idle_. It must also run before signedIn_ changes,
    // since that flag selects the list to erase from.
    const bool wasIdle = idle_;
    if (listed_)
        table_.unlistIdle(*this);
    signedIn_ = true;
    if (listed_ && wasIdle)
        table_.makeIdle(*this);
}

void ConnectionTable::Entry::leave() {
    std::lock_guard lock(table_.mutex_);
    if (!listed_)
        return;
    table_.unlistIdle(*this);
    listed_ = false;
    --table_.count_;
}

std::size_t ConnectionTable::size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool ConnectionTable::shedOne() {
    std::function<void()> shed;
    {
        std::lock_guard lock(mutex_);
        auto& list = idleGuests_.empty() ? idleMembers_ : idleGuests_;
        if (list.empty())
            return false;
        Entry& victim = *list.front();
        unlistIdle(victim);
        // The entry's later leave then returns early, so the connection is not subtracted twice.
        victim.listed_ = false;
        --count_;
        // Copied under the lock: the entry may be destroyed as soon as the lock is released.
        shed = victim.shed_;
    }
    // Called after unlocking: the mutex is not recursive, so a callback reaching the table would
    // deadlock.
    shed();
    return true;
}

void ConnectionTable::makeIdle(Entry& entry) {
    auto& list = entry.signedIn_ ? idleMembers_ : idleGuests_;
    entry.position_ = list.insert(list.end(), &entry);
    entry.idle_ = true;
}

void ConnectionTable::unlistIdle(Entry& entry) {
    if (!entry.idle_)
        return;
    (entry.signedIn_ ? idleMembers_ : idleGuests_).erase(entry.position_);
    entry.idle_ = false;
}

}  // namespace server
