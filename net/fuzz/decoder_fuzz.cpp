// A libFuzzer target for the realtime protocol's decoder: any bytes, read as a message under the
// server's and the client's limits, with every field read as every type. The only acceptable
// outcome for bad input is net::ProtocolViolation; a crash, a sanitizer report, another exception
// or a value that does not survive a second encoding is a finding.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "net/codec.h"

namespace {

template <class F>
void quietly(F&& read) {
    try {
        read();
    } catch (const net::ProtocolViolation&) {
    }
}

// A value the decoder accepted must encode, decode and encode again to the same bytes.
template <class Encode, class Decode>
void roundTrip(Encode&& encode, Decode&& decode) {
    net::Limits wide;
    wide.maxMessageBytes = 1 << 24;
    wide.maxPropKeys = 1 << 16;
    wide.maxRpcArgs = 1 << 16;
    const std::string once = encode();
    net::Reader back(once, wide);
    const std::string twice = decode(back);
    if (once != twice)
        std::abort();
}

void readAll(std::string_view bytes, const net::Limits& limits) {
    try {
        net::Reader r(bytes, limits);
        for (std::size_t i = 0; i < r.fieldCount() && i < 8; ++i) {
            quietly([&] { r.i32(i); });
            quietly([&] { r.u64(i); });
            quietly([&] { r.f64(i); });
            quietly([&] { r.boolean(i); });
            quietly([&] { r.options(i); });
            quietly([&] { r.players(i); });
            quietly([&] {
                const std::string s = r.str(i);
                if (!net::isValidUtf8(s))
                    std::abort();
            });
            quietly([&] {
                const net::Props p = r.props(i);
                auto encode = [](const net::Props& v) {
                    net::Writer w(net::Op::SetProps, 1, 1);
                    w.props(v);
                    return w.finish();
                };
                roundTrip([&] { return encode(p); },
                          [&](const net::Reader& back) { return encode(back.props(0)); });
            });
            {
                // The arguments decoded, and as the bytes a relay forwards: both or neither are
                // accepted, and the forwarded bytes read as the same arguments.
                std::optional<net::Args> a;
                std::optional<std::string_view> raw;
                quietly([&] { a = r.args(i); });
                quietly([&] { raw = r.rawArgs(i); });
                if (a.has_value() != raw.has_value())
                    std::abort();
                if (a) {
                    auto encode = [](const net::Args& v) {
                        net::Writer w(net::Op::Rpc, 1, 1);
                        w.args(v);
                        return w.finish();
                    };
                    roundTrip([&] { return encode(*a); },
                              [&](const net::Reader& back) { return encode(back.args(0)); });
                    net::Writer w(net::Op::RpcCall, 1, 1);
                    w.encoded(*raw);
                    const std::string forwarded = w.finish();
                    if (net::Reader(forwarded, limits).args(0) != *a)
                        std::abort();
                }
            }
        }
        quietly([&] { r.require(r.fieldCount() + 1); });
    } catch (const net::ProtocolViolation&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const net::Limits server;
    static const net::Limits client = [] {
        net::Limits l;
        l.maxMessageBytes = 1024 * 1024;
        l.maxPropKeys = 1024;
        l.maxRpcArgs = 1024;
        return l;
    }();
    readAll(bytes, server);
    readAll(bytes, client);
    return 0;
}
