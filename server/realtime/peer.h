// What a service sees of one connected session: a thread-safe outbox and a way to end it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/codec.h"
#include "net/protocol.h"

namespace server::realtime {

// A message built once and sent to any number of sessions; each frames it with its own seq.
struct Outgoing {
    net::Op op;
    std::size_t fieldCount;
    std::string fields;
};

// Builds an Outgoing from a function that fills the fields.
template <class Fill>
std::shared_ptr<const Outgoing> makeOutgoing(net::Op op, std::size_t fieldCount, Fill&& fill) {
    net::Writer w = net::Writer::fieldsOnly(fieldCount);
    fill(w);
    return std::make_shared<const Outgoing>(Outgoing{op, fieldCount, w.finish()});
}

class Peer {
  public:
    virtual ~Peer() = default;
    // Queues a message; callable from any thread, in the order the caller wants them delivered.
    // A peer whose queue is full is dropped rather than buffered without end.
    virtual void send(const std::shared_ptr<const Outgoing>& message) = 0;
    // Sends DISCONNECT with the cause and closes; callable from any thread.
    virtual void disconnect(net::DisconnectCause cause, std::string message) = 0;
    // From this peer's own message handler: asks that this peer's connection be served by the
    // event loop that serves `other`, so that messages between the two never cross threads. A
    // hint; a connection that cannot move stays where it is.
    virtual void shareLoopWith(Peer& other) { (void)other; }
};

}  // namespace server::realtime
