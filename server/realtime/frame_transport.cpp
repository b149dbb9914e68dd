// Plain realtime connections after the WebSocket upgrade. Each event loop keeps its framed
// connections in one epoll set of its own, registered with the loop as a single descriptor: a
// connection is read only when that set says it is readable, until a short read, and every frame
// the read completed is handled from it; writes gather every queued message into one sendmsg. So a
// relayed message costs one read and one write, with no empty read after it. A connection may move
// to another loop's set at the end of a read (a room puts its members on one loop), since nothing
// is pending on the socket between reads.
#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include "server/realtime/frame_transport.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/realtime/session.h"

namespace server::realtime {

namespace asio = boost::asio;

namespace {

using Strand = asio::strand<asio::io_context::executor_type>;

// Close codes this transport sends.
constexpr std::uint16_t kCloseNormal = 1000;
constexpr std::uint16_t kCloseProtocolError = 1002;
constexpr std::uint16_t kCloseTooBig = 1009;

constexpr std::uint8_t kOpContinuation = 0x0;
constexpr std::uint8_t kOpText = 0x1;
constexpr std::uint8_t kOpBinary = 0x2;
constexpr std::uint8_t kOpClose = 0x8;
constexpr std::uint8_t kOpPing = 0x9;
constexpr std::uint8_t kOpPong = 0xA;

// Messages taken from the session for one write, at most.
constexpr std::size_t kWriteBatch = 64;

bool validCloseCode(std::uint16_t code) {
    if (code >= 3000 && code <= 4999)
        return true;
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011);
}

class FramedTransport;

// One loop's framed connections. Everything it and its connections do runs on its strand (a loop
// of the listener is run by one thread, so the strand never waits).
class Poller {
  public:
    explicit Poller(asio::io_context& loop) : strand_(asio::make_strand(loop)), epoll_(loop) {
        const int fd = ::epoll_create1(EPOLL_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error(std::string("epoll_create1: ") + std::strerror(errno));
        epoll_.assign(fd);
    }

    const Strand& strand() const { return strand_; }

    // On the strand: the connection's events come to it from now on.
    void add(const std::shared_ptr<FramedTransport>& t, std::uint64_t id, int fd) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = id;
        members_[id] = t;
        if (::epoll_ctl(epoll_.native_handle(), EPOLL_CTL_ADD, fd, &ev) != 0) {
            // Out of kernel memory for the set: the connection is told it broke.
            members_.erase(id);
            asio::post(strand_, [t] { brokenLater(t); });
            return;
        }
        arm();
    }

    // On the strand: forgets the connection (its descriptor stays open).
    void remove(std::uint64_t id, int fd) {
        if (members_.erase(id) == 0)
            return;
        epoll_event ev{};
        ::epoll_ctl(epoll_.native_handle(), EPOLL_CTL_DEL, fd, &ev);
    }

    // The loop is being torn down: its pending handlers are gone, and so go its connections.
    void shutdown() {
        members_.clear();
        boost::system::error_code ec;
        epoll_.close(ec);
    }

  private:
    static void brokenLater(const std::shared_ptr<FramedTransport>& t);

    void arm() {
        if (armed_ || !epoll_.is_open())
            return;
        armed_ = true;
        epoll_.async_wait(asio::posix::stream_descriptor::wait_read,
                          asio::bind_executor(strand_, [this](boost::system::error_code ec) {
                              armed_ = false;
                              if (!ec)
                                  drain();
                          }));
    }

    void drain();

    Strand strand_;
    asio::posix::stream_descriptor epoll_;
    std::unordered_map<std::uint64_t, std::shared_ptr<FramedTransport>> members_;
    bool armed_ = false;
};

class PollerService : public asio::execution_context::service {
  public:
    using key_type = PollerService;
    static inline asio::execution_context::id id;

    explicit PollerService(asio::execution_context& ctx)
        : asio::execution_context::service(ctx), poller_(static_cast<asio::io_context&>(ctx)) {}

    Poller& poller() { return poller_; }

  private:
    void shutdown() override { poller_.shutdown(); }

    Poller poller_;
};

std::uint64_t nextConnectionId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// One framed connection. Its state belongs to the strand of the poller it is in; callers on
// other threads go through onStrand, which follows the connection when it has moved.
class FramedTransport final : public Transport,
                              public std::enable_shared_from_this<FramedTransport> {
  public:
    FramedTransport(std::shared_ptr<Service> service, int fd)
        : service_(std::move(service)),
          fd_(fd),
          id_(nextConnectionId()),
          readMax_(service_->settings().limits.maxMessageBytes * 4) {
        in_.resize(4096);
    }

    ~FramedTransport() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void start(Poller& poller) {
        poller_ = &poller;
        session_ = std::make_shared<Session>(service_, asio::any_io_executor(poller.strand()));
        gen_ = 1;
        session_->start(shared_from_this());
        poller.add(shared_from_this(), id_, fd_);
    }

    void kick() override {
        onStrand([](FramedTransport& t) { t.write(); });
    }

    void cut() override {
        onStrand([](FramedTransport& t) { t.cutNow(); }, true);
    }

    void adopt(std::shared_ptr<Session> session, std::uint64_t gen) override {
        session_ = std::move(session);
        gen_ = gen;
    }

    void followLoopOf(Transport& other) override {
        auto* peer = dynamic_cast<FramedTransport*>(&other);
        if (!peer || peer == this)
            return;
        Poller* there = peer->home();
        if (there && there != poller_)
            movePending_ = there;
    }

    // On the strand: the poller reports readiness.
    void onEvents(std::uint32_t events) {
        if (closed_)
            return;
        if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            peerDone_ = true;
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            readAll();
        if (!closed_ && writeBlocked_ && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
            writeBlocked_ = false;
            write();
        }
        if (!closed_ && movePending_)
            moveNow();
    }

    // On the strand: the link broke (a failed write found it, or the set could not take it).
    void broken() {
        if (closed_)
            return;
        std::shared_ptr<Session> s = session_;
        if (s)
            s->handleTransportEnd(gen_);
        cutNow();
    }

  private:
    Poller* home() const {
        std::lock_guard lock(homeMutex_);
        return poller_;
    }

    // Runs f on the strand of the poller the connection is in when f runs. Dispatched: a caller
    // already on that strand (a member of the same room) runs it at once. With `later`, it is
    // posted even then.
    template <class F>
    void onStrand(F f, bool later = false) {
        const Strand strand = home()->strand();
        auto run = [self = shared_from_this(), strand, f]() {
            if (self->home()->strand() != strand)
                return self->onStrand(f);
            f(*self);
        };
        if (later)
            asio::post(strand, std::move(run));
        else
            asio::dispatch(strand, std::move(run));
    }

    // ------------------------------------------------------------ reading

    void readAll() {
        auto self = shared_from_this();
        for (;;) {
            if (inStart_ > 0 && inStart_ == inEnd_)
                inStart_ = inEnd_ = 0;
            if (in_.size() - inEnd_ < 1024 || in_.size() - inStart_ < want_) {
                // Room for the frame being read, and for more than a sliver of the next.
                if (inStart_ > 0) {
                    std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
                    inEnd_ -= inStart_;
                    inStart_ = 0;
                }
                std::size_t size = in_.size();
                while (size - inEnd_ < 1024 || size < want_)
                    size *= 2;
                in_.resize(size);
            }
            const std::size_t room = in_.size() - inEnd_;
            const ssize_t n = ::recv(fd_, in_.data() + inEnd_, room, 0);
            if (n > 0) {
                inEnd_ += static_cast<std::size_t>(n);
                parse();
                if (closed_)
                    return;
                // A short read took all there was: the set reports the next bytes. A peer that
                // hung up is read to its end.
                if (static_cast<std::size_t>(n) < room && !peerDone_)
                    return;
                continue;
            }
            if (n == 0)
                return broken();
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            return broken();
        }
    }

    // Handles every complete frame in the buffer; want_ is what the next one needs in all.
    void parse() {
        want_ = 0;
        while (!closed_) {
            const std::size_t avail = inEnd_ - inStart_;
            if (avail < 2)
                return;
            auto* p = reinterpret_cast<unsigned char*>(in_.data() + inStart_);
            const bool fin = (p[0] & 0x80) != 0;
            const std::uint8_t op = p[0] & 0x0F;
            if ((p[0] & 0x70) != 0)
                return failConnection(kCloseProtocolError);
            if ((p[1] & 0x80) == 0)
                return failConnection(kCloseProtocolError);  // A client masks every frame.
            std::uint64_t len = p[1] & 0x7F;
            std::size_t head = 2;
            if (len == 126) {
                if (avail < 4)
                    return;
                len = (std::uint64_t{p[2]} << 8) | p[3];
                if (len < 126)
                    return failConnection(kCloseProtocolError);
                head = 4;
            } else if (len == 127) {
                if (avail < 10)
                    return;
                len = 0;
                for (int i = 2; i < 10; ++i)
                    len = (len << 8) | p[i];
                if ((len >> 63) != 0 || len <= 0xFFFF)
                    return failConnection(kCloseProtocolError);
                head = 10;
            }
            const bool control = (op & 0x8) != 0;
            if (control) {
                if (op != kOpClose && op != kOpPing && op != kOpPong)
                    return failConnection(kCloseProtocolError);
                if (!fin || len > 125)
                    return failConnection(kCloseProtocolError);
            } else {
                if (op != kOpContinuation && op != kOpText && op != kOpBinary)
                    return failConnection(kCloseProtocolError);
                if (op == kOpContinuation ? !assembling_ : assembling_)
                    return failConnection(kCloseProtocolError);
                const std::uint64_t before = assembling_ ? assembly_.size() : 0;
                if (len > readMax_ || before + len > readMax_)
                    return failConnection(kCloseTooBig);
            }
            head += 4;
            const std::size_t total = head + static_cast<std::size_t>(len);
            if (avail < total) {
                want_ = total;
                return;
            }
            unsigned char* payload = p + head;
            const unsigned char* key = p + head - 4;
            for (std::size_t i = 0; i < len; ++i)
                payload[i] ^= key[i & 3];
            inStart_ += total;
            const std::string_view bytes(reinterpret_cast<const char*>(payload),
                                         static_cast<std::size_t>(len));
            if (control)
                onControl(op, bytes);
            else
                onData(op, fin, bytes);
        }
    }

    void onData(std::uint8_t op, bool fin, std::string_view bytes) {
        if (op != kOpContinuation)
            text_ = op == kOpText;
        if (fin && !assembling_)
            return deliver(bytes);
        assembly_.append(bytes);
        assembling_ = !fin;
        if (fin) {
            deliver(assembly_);
            assembly_.clear();
        }
    }

    void deliver(std::string_view bytes) {
        // A session that is closing reads nothing more; the close handshake still runs.
        if (closeSent_ || !session_ || session_->closing())
            return;
        // The session may change inside handleFrame (a resume); the old one is kept alive until
        // the call returns.
        std::shared_ptr<Session> s = session_;
        if (bytes.size() > s->settings().limits.maxMessageBytes)
            s->refuse(gen_, "message larger than the limit");
        else
            s->handleFrame(gen_, bytes, text_);
    }

    void onControl(std::uint8_t op, std::string_view bytes) {
        if (op == kOpPing) {
            queueControl(kOpPong, bytes);
            return write();
        }
        if (op == kOpPong)
            return;
        // A close: the answer to ours ends the handshake; one of the client's own is answered
        // with its code, and the link ends as one the client closed.
        if (closeSent_)
            return cutNow();
        std::uint16_t code = 0;
        if (bytes.size() == 1)
            return failConnection(kCloseProtocolError);
        if (bytes.size() >= 2) {
            code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                              static_cast<unsigned char>(bytes[1]));
            if (!validCloseCode(code))
                return failConnection(kCloseProtocolError);
        }
        sendClose(code);
        broken();
    }

    // A frame broke the protocol or the size cap: the client is told the code and the link ends.
    void failConnection(std::uint16_t code) {
        sendClose(code);
        broken();
    }

    void sendClose(std::uint16_t code) {
        if (closeSent_)
            return;
        closeSent_ = true;
        queueControl(kOpClose, closePayload(code));
        write();
    }

    // A close frame's payload: the code, or nothing for none (0).
    static std::string closePayload(std::uint16_t code) {
        std::string payload;
        if (code != 0) {
            payload.push_back(static_cast<char>(code >> 8));
            payload.push_back(static_cast<char>(code & 0xFF));
        }
        return payload;
    }

    // ------------------------------------------------------------ writing

    struct OutFrame {
        std::shared_ptr<const std::string> body;  // A message; empty for a control frame.
        std::string control;                      // A control frame's payload.
        std::array<unsigned char, 10> head{};
        std::uint8_t headLen = 0;

        std::string_view payload() const {
            return body ? std::string_view(*body) : std::string_view(control);
        }
    };

    static void frameHead(OutFrame& f, std::uint8_t op) {
        const std::size_t len = f.payload().size();
        f.head[0] = static_cast<unsigned char>(0x80 | op);
        if (len < 126) {
            f.head[1] = static_cast<unsigned char>(len);
            f.headLen = 2;
        } else if (len <= 0xFFFF) {
            f.head[1] = 126;
            f.head[2] = static_cast<unsigned char>(len >> 8);
            f.head[3] = static_cast<unsigned char>(len);
            f.headLen = 4;
        } else {
            f.head[1] = 127;
            for (int i = 0; i < 8; ++i)
                f.head[2 + i] = static_cast<unsigned char>(std::uint64_t{len} >> (56 - 8 * i));
            f.headLen = 10;
        }
    }

    void queueControl(std::uint8_t op, std::string_view payload) {
        OutFrame f;
        f.control.assign(payload);
        frameHead(f, op);
        out_.push_back(std::move(f));
    }

    // Writes what the session has queued, and the control frames, until the socket takes no
    // more; then the set reports when it can.
    void write() {
        if (closed_ || writeBlocked_ || writeFailed_)
            return;
        auto self = shared_from_this();
        for (;;) {
            while (!closeSent_ && session_ && taken_ < kWriteBatch) {
                std::shared_ptr<const std::string> next = session_->nextWrite(gen_);
                if (!next)
                    break;
                OutFrame f;
                f.body = std::move(next);
                frameHead(f, kOpBinary);
                out_.push_back(std::move(f));
                ++taken_;
            }
            if (out_.empty()) {
                if (!closeSent_ && session_ && session_->closing()) {
                    // Everything is out: the close handshake follows, and the answer to it (or
                    // the session's grace period) ends the link.
                    closeSent_ = true;
                    queueControl(kOpClose, closePayload(kCloseNormal));
                    continue;
                }
                return;
            }
            std::array<iovec, 2 * kWriteBatch + 8> iov;
            std::size_t count = 0;
            std::size_t skip = outOffset_;
            for (const OutFrame& f : out_) {
                if (count + 2 > iov.size())
                    break;
                const std::string_view body = f.payload();
                if (skip < f.headLen) {
                    iov[count++] = {const_cast<unsigned char*>(f.head.data()) + skip,
                                    f.headLen - skip};
                    skip = 0;
                } else {
                    skip -= f.headLen;
                }
                if (skip < body.size())
                    iov[count++] = {const_cast<char*>(body.data()) + skip, body.size() - skip};
                skip = 0;
            }
            msghdr msg{};
            msg.msg_iov = iov.data();
            msg.msg_iovlen = count;
            const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    writeBlocked_ = true;
                    return;
                }
                // Ending the session takes its locks, which a sender writing to this connection
                // inline may hold: it runs later.
                writeFailed_ = true;
                return asio::post(home()->strand(), [self] { self->broken(); });
            }
            std::size_t done = static_cast<std::size_t>(n) + outOffset_;
            std::size_t finished = 0;
            while (!out_.empty()) {
                const std::size_t size = out_.front().headLen + out_.front().payload().size();
                if (done < size)
                    break;
                done -= size;
                if (out_.front().body)
                    ++finished;
                out_.pop_front();
            }
            outOffset_ = done;
            taken_ -= finished;
            if (finished > 0 && taken_ == 0 && session_)
                session_->written(gen_);
        }
    }

    // ------------------------------------------------------------ ending and moving

    void cutNow() {
        if (closed_)
            return;
        closed_ = true;
        auto self = shared_from_this();
        poller_->remove(id_, fd_);
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }

    // At the end of a read, with nothing pending on the socket: the connection leaves its poller
    // and is taken up by the one a room asked for.
    void moveNow() {
        Poller* target = movePending_;
        movePending_ = nullptr;
        if (target == poller_ || closeSent_ || !session_ || session_->closing())
            return;
        auto self = shared_from_this();
        poller_->remove(id_, fd_);
        {
            std::lock_guard lock(homeMutex_);
            poller_ = target;
        }
        asio::post(target->strand(), [self, target] {
            if (self->closed_ || self->poller_ != target)
                return;
            target->add(self, self->id_, self->fd_);
            self->write();
        });
    }

    std::shared_ptr<Service> service_;
    int fd_;
    const std::uint64_t id_;
    const std::size_t readMax_;
    mutable std::mutex homeMutex_;  // Guards poller_ for readers on other threads.
    Poller* poller_ = nullptr;
    Poller* movePending_ = nullptr;
    std::shared_ptr<Session> session_;
    std::uint64_t gen_ = 0;

    // Read side: in_[inStart_, inEnd_) holds bytes not yet handled.
    std::vector<char> in_;
    std::size_t inStart_ = 0;
    std::size_t inEnd_ = 0;
    std::size_t want_ = 0;
    std::string assembly_;  // A fragmented message so far.
    bool assembling_ = false;
    bool text_ = false;
    bool peerDone_ = false;

    // Write side: out_ holds frames not yet written in full, the first outOffset_ bytes in.
    std::deque<OutFrame> out_;
    std::size_t outOffset_ = 0;
    std::size_t taken_ = 0;  // Messages taken from the session and not yet written in full.
    bool writeBlocked_ = false;
    bool writeFailed_ = false;
    bool closeSent_ = false;
    bool closed_ = false;
};

void Poller::brokenLater(const std::shared_ptr<FramedTransport>& t) {
    t->broken();
}

void Poller::drain() {
    std::array<epoll_event, 128> events;
    const int n =
        ::epoll_wait(epoll_.native_handle(), events.data(), static_cast<int>(events.size()), 0);
    for (int i = 0; i < n; ++i) {
        auto it = members_.find(events[static_cast<std::size_t>(i)].data.u64);
        if (it == members_.end())
            continue;
        std::shared_ptr<FramedTransport> t = it->second;
        t->onEvents(events[static_cast<std::size_t>(i)].events);
    }
    if (n == static_cast<int>(events.size()))
        asio::post(strand_, [this] { drain(); });
    else
        arm();
}

}  // namespace

void serveFramed(std::shared_ptr<Service> service, asio::io_context& loop, int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    Poller& poller = asio::use_service<PollerService>(loop).poller();
    auto t = std::make_shared<FramedTransport>(std::move(service), fd);
    asio::dispatch(poller.strand(), [t, &poller] { t->start(poller); });
}

}  // namespace server::realtime
