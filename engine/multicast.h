// Multicast callbacks: the events of the game (add, remove one, invoke all in order).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace engine {

using CallbackId = std::uint64_t;

// A list of handlers invoked in the order they were added. A handler may add or remove handlers
// (itself included) while the list runs: handlers added during an invocation first run on the next
// one, and removed handlers that have not yet run in this invocation are skipped. Removal during an
// invocation leaves a hole that is compacted once the outermost invocation ends, so no handler is
// moved while it runs.
template <class... Args>
class Multicast {
  public:
    using Handler = std::function<void(Args...)>;

    CallbackId add(Handler h) {
        CallbackId id = ++next_id_;
        entries_.push_back({id, std::move(h), true});
        return id;
    }

    // Removes the handler with this id; false if there is none.
    bool remove(CallbackId id) {
        for (auto& e : entries_) {
            if (e.id == id && e.alive) {
                e.alive = false;
                ++holes_;
                compact();
                return true;
            }
        }
        return false;
    }

    // Removes the handler that is running now (for handlers that remove themselves).
    bool remove_current() { return running_id_ != 0 && remove(running_id_); }

    void clear() {
        for (auto& e : entries_) {
            if (e.alive) {
                e.alive = false;
                ++holes_;
            }
        }
        compact();
    }

    std::size_t size() const { return entries_.size() - holes_; }
    bool empty() const { return size() == 0; }

    void invoke(Args... args) {
        ++depth_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].alive)
                continue;
            CallbackId saved = running_id_;
            running_id_ = entries_[i].id;
            // A deque keeps the running handler in place when a handler adds others, and a removed
            // handler is only marked, so the one running now stays alive until compaction.
            entries_[i].handler(args...);
            running_id_ = saved;
        }
        --depth_;
        compact();
    }

    void operator()(Args... args) { invoke(args...); }

  private:
    struct Entry {
        CallbackId id;
        Handler handler;
        bool alive = true;
    };

    void compact() {
        if (depth_ > 0 || holes_ == 0)
            return;
        std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
        holes_ = 0;
    }

    std::deque<Entry> entries_;
    CallbackId next_id_ = 0;
    CallbackId running_id_ = 0;
    std::size_t holes_ = 0;
    int depth_ = 0;
};

}  // namespace engine
