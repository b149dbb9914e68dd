// Hands upgraded HTTP connections to a realtime service as WebSocket sessions, plain or TLS.
#pragma once

#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <memory>

#include "server/realtime/service.h"

namespace server::realtime {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Takes over a connection whose WebSocket upgrade request has been read (and, for TLS, whose
// handshake is done). The stream's executor must be a strand (accept with make_strand, as a
// multi-threaded Beast listener does): the session's handlers rely on it never to overlap.
void acceptWebSocket(std::shared_ptr<Service> service, PlainStream&& stream,
                     UpgradeRequest&& request);
void acceptWebSocket(std::shared_ptr<Service> service, TlsStream&& stream,
                     UpgradeRequest&& request);

}  // namespace server::realtime
