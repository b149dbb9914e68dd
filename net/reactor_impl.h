// The inside of Reactor, for the net library's own source files only (it pulls in Asio).
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "net/reactor.h"

namespace net {

struct Reactor::Impl {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        boost::asio::make_work_guard(io)};
};

}  // namespace net
