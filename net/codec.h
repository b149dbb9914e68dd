// The MessagePack framing of realtime messages: one array [op, seq, ...fields] per message.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol.h"
#include "net/value.h"

namespace net {

// A message that breaks the framing, the types or a limit. Whoever receives it ends the session
// with "ProtocolError".
class ProtocolViolation : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Builds one message. The field count is fixed up front because MessagePack arrays carry their
// length first; finishing with a different number of fields is a programming error.
class Writer {
  public:
    Writer(Op op, std::uint64_t seq, std::size_t fieldCount);
    // A writer of the fields alone, for a message sent to many sessions: each session frames the
    // same fields with its own seq (see frame()).
    static Writer fieldsOnly(std::size_t fieldCount);

    Writer& str(std::string_view value);
    Writer& i32(std::int32_t value);
    Writer& u64(std::uint64_t value);
    Writer& f64(double value);
    Writer& boolean(bool value);
    Writer& props(const Props& value);
    Writer& args(const Args& value);
    Writer& options(const RoomOptions& value);
    Writer& players(const std::vector<PlayerInfo>& value);
    // One field as a Reader found it encoded (Reader::rawArgs), appended unchanged.
    Writer& encoded(std::string_view field);

    // The encoded message; the writer is empty afterwards.
    std::string finish();

  private:
    explicit Writer(std::size_t fieldCount) : expected_(fieldCount) {}
    std::string out_;
    std::size_t expected_;
    std::size_t written_ = 0;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF). Every str field is checked with it on receipt.
bool isValidUtf8(std::string_view s);

// Puts op and seq in front of fields written by Writer::fieldsOnly.
std::string frame(Op op, std::uint64_t seq, std::size_t fieldCount, std::string_view fields);

// Reads one received message. Every accessor checks the field's type and the limits and throws
// ProtocolViolation on a fault, so handlers read fields as if they were sure of them.
class Reader {
  public:
    Reader(std::string_view bytes, const Limits& limits);
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;

    std::uint32_t op() const { return op_; }
    std::uint64_t seq() const { return seq_; }
    std::size_t fieldCount() const;
    // Fails unless the message has at least n fields; extra fields are left for later versions.
    void require(std::size_t n) const;

    std::string str(std::size_t i) const;
    std::int32_t i32(std::size_t i) const;
    std::uint64_t u64(std::size_t i) const;
    double f64(std::size_t i) const;
    bool boolean(std::size_t i) const;
    Props props(std::size_t i) const;
    Args args(std::size_t i) const;
    // The arguments field checked as args() checks it, given as the bytes it arrived in, for a
    // relay that forwards it unchanged. Valid while the bytes this Reader reads are.
    std::string_view rawArgs(std::size_t i) const;
    RoomOptions options(std::size_t i) const;
    std::vector<PlayerInfo> players(std::size_t i) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint32_t op_ = 0;
    std::uint64_t seq_ = 0;
};

}  // namespace net
