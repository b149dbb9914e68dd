// The listener's open connections, kept in the order in which they fell idle, for shedding.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace server {

// Every HTTP connection the listener holds registers here. A connection is idle while it waits
// for a request (before the first one, between keep-alive requests, or while a request trickles
// in) and busy while a request is handled or its reply written. At the cap the listener sheds the
// connection that has been idle longest, one that never showed a valid token before any that did;
// busy ones are never shed.
class ConnectionTable {
  public:
    class Entry {
      public:
        // shed closes the connection; it may be called from any thread and must hand the close to
        // the connection's own strand. The entry starts idle and unauthenticated.
        Entry(ConnectionTable& table, std::function<void()> shed);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        void busy();
        void idle();
        void signedIn();
        [[nodiscard]] bool isSignedIn() const { return signedIn_; }
        // Takes the connection out of the table for good (handed over, or closing).
        void leave();

      private:
        friend class ConnectionTable;
        ConnectionTable& table_;
        std::function<void()> shed_;
        bool listed_ = true;  // counted in the table
        bool idle_ = false;   // in one of the idle lists
        bool signedIn_ = false;
        std::list<Entry*>::iterator position_;
    };

    [[nodiscard]] std::size_t size() const;
    // Takes the connection idle longest out of the table (unauthenticated ones first) and asks it
    // to close. False when every connection is busy.
    bool shedOne();

  private:
    void makeIdle(Entry& entry);
    void unlistIdle(Entry& entry);

    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::list<Entry*> idleGuests_;
    std::list<Entry*> idleMembers_;
};

}  // namespace server
