// The WebSocket transport of plain (non-TLS) realtime connections after the upgrade: its own
// framing over the socket, read when the socket is readable, every queued message in one write.
#pragma once

#include <memory>

#include "server/realtime/service.h"

namespace boost::asio {
class io_context;
}

namespace server::realtime {

// Takes over a connected socket whose WebSocket upgrade answer has been written, and serves it as
// a realtime session on `loop`. The connection belongs to the loop's set of framed connections
// from then on; a room may later move it to the loop that serves its other members.
void serveFramed(std::shared_ptr<Service> service, boost::asio::io_context& loop, int fd);

}  // namespace server::realtime
