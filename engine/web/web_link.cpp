// net's Link on the browser's WebSocket. The browser reports between frames; each report is
// posted to the reactor, so the clients see them inside poll(), on their frame, as on the desktop.
#include <emscripten/emscripten.h>

#include <boost/asio/post.hpp>
#include <deque>
#include <unordered_map>

#include "engine/web/bridge.h"
#include "net/link.h"
#include "net/reactor_impl.h"

namespace net {
namespace {

class WebLink;
int g_next_link = 0;

std::unordered_map<int, std::weak_ptr<WebLink>>& links() {
    static std::unordered_map<int, std::weak_ptr<WebLink>> m;
    return m;
}

class WebLink final : public Link, public std::enable_shared_from_this<WebLink> {
  public:
    WebLink(Reactor& reactor, LinkSettings settings, LinkCallbacks callbacks)
        : io_(reactor.impl().io), settings_(std::move(settings)), cb_(std::move(callbacks)) {}
    ~WebLink() override {
        links().erase(id_);
        if (!ended_)
            dv_ws_close(id_, 0);
    }

    void start(const std::string& url) {
        id_ = ++g_next_link;
        links()[id_] = shared_from_this();
        dv_ws_open(id_, url.c_str(), static_cast<double>(settings_.maxMessageBytes));
    }

    using Link::send;
    void send(std::shared_ptr<const std::string> bytes) override {
        if (done_)
            return;
        if (!open_) {
            if (queue_.size() >= settings_.maxQueuedMessages) {
                auto self = shared_from_this();
                boost::asio::post(io_, [self] { self->end(LinkEnd::Lost); });
                return;
            }
            queue_.push_back(std::move(bytes));
            return;
        }
        dv_ws_send(id_, bytes->data(), static_cast<int>(bytes->size()));
    }

    void close() override { stop(true); }
    void abort() override { stop(false); }
    bool bytesWaiting() const override { return waiting_ > 0; }

    // A report from the page (see dv_ws_event), posted to the reactor.
    void report(int kind, std::string bytes, bool text) {
        if (kind == 1)
            ++waiting_;
        auto self = shared_from_this();
        boost::asio::post(io_, [self, kind, bytes = std::move(bytes), text] {
            if (kind == 1)
                --self->waiting_;
            self->deliver(kind, bytes, text);
        });
    }

  private:
    void stop(bool polite) {
        if (done_)
            return;
        done_ = true;
        if (!ended_) {
            ended_ = true;
            dv_ws_close(id_, polite && open_ ? 1 : 0);
        }
    }

    void deliver(int kind, const std::string& bytes, bool text) {
        if (done_)
            return;
        switch (kind) {
            case 0:
                open_ = true;
                while (!queue_.empty() && !done_) {
                    dv_ws_send(id_, queue_.front()->data(),
                               static_cast<int>(queue_.front()->size()));
                    queue_.pop_front();
                }
                if (cb_.opened)
                    cb_.opened();
                break;
            case 1:
                if (cb_.message)
                    cb_.message(bytes, text);
                break;
            case 2:
                end(LinkEnd::Closed);
                break;
            case 3:
                end(LinkEnd::ConnectFailed);
                break;
            default:
                end(LinkEnd::Lost);
                break;
        }
    }

    void end(LinkEnd how) {
        if (done_)
            return;
        done_ = true;
        if (!ended_) {
            ended_ = true;
            dv_ws_close(id_, 0);
        }
        if (auto ended = std::move(cb_.ended))
            ended(how);
    }

    boost::asio::io_context& io_;
    LinkSettings settings_;
    LinkCallbacks cb_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    int id_ = 0;
    int waiting_ = 0;
    bool open_ = false;
    bool done_ = false;   // the owner let go, or the end was reported
    bool ended_ = false;  // the page's socket is closed
};

}  // namespace

std::shared_ptr<Link> openLink(Reactor& reactor, const Url& url, const LinkSettings& settings,
                               LinkCallbacks callbacks) {
    auto link = std::make_shared<WebLink>(reactor, settings, std::move(callbacks));
    std::string address =
        std::string(url.tls ? "wss://" : "ws://") +
        (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" +
        url.port + url.path;
    link->start(address);
    return link;
}

}  // namespace net

// Called by the page for every event of a socket.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_ws_event(int id, int kind, const char* bytes, int length,
                                                 int text) {
    auto it = net::links().find(id);
    if (it == net::links().end())
        return;
    if (auto link = it->second.lock()) {
        if (kind >= 2)
            net::links().erase(it);
        link->report(kind, std::string(bytes ? bytes : "", static_cast<std::size_t>(length)),
                     text != 0);
    }
}
