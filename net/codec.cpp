// MessagePack encoding and checked decoding of realtime messages, on libmsgpack-cxx.
#include "net/codec.h"

#include <msgpack.hpp>

#include <algorithm>
#include <cassert>
#include <limits>

namespace net {

namespace {

// Lets a msgpack packer append straight to a std::string.
struct StringSink {
    // Borrowed, not owned. A packer in turn keeps only a reference to its sink, so the sink and
    // this string must both outlive the packing calls.
    std::string* out;
    void write(const char* data, std::size_t size) { out->append(data, size); }
};

using Packer = msgpack::packer<StringSink>;

// The header counts bytes, not characters, and the body follows unchanged: "abc" becomes 0xa3 and
// three bytes. UTF-8 is not checked on this side; checkedStr does that when the message is
// decoded.
void packStr(Packer& p, std::string_view s) {
    p.pack_str(static_cast<std::uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}

void packProp(Packer& p, const PropValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // These tests must be `if constexpr`: the lambda is compiled once for each
            // alternative, and a plain `if` would also have to compile packStr for a bool or a
            // double.
            if constexpr (std::is_same_v<T, std::monostate>) {
                p.pack_nil();
            } else if constexpr (std::is_same_v<T, bool>) {
                x ? p.pack_true() : p.pack_false();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // The packer picks the shortest form: 5 takes one byte, 300 takes three (0xcd 0x01
                // 0x2c). Values of zero and above are written as unsigned, which is why toI32 has
                // to accept both integer types.
                p.pack_int32(x);
            } else if constexpr (std::is_same_v<T, double>) {
                p.pack_double(x);
            } else {
                packStr(p, x);
            }
        },
        v);
}

void packArg(Packer& p, const Arg& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                x ? p.pack_true() : p.pack_false();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                p.pack_int32(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                packStr(p, x);
            } else {
                // What remains is the list of 32-bit ints, written as a nested array that counts
                // as a single argument of the outer one.
                p.pack_array(static_cast<std::uint32_t>(x.size()));
                for (std::int32_t i : x)
                    p.pack_int32(i);
            }
        },
        v);
}

// The one way out for malformed input. [[noreturn]] lets functions such as toI32 end in a call to
// it without a return value.
[[noreturn]] void fail(const std::string& why) {
    throw ProtocolViolation(why);
}

// MessagePack objects hold non-negative integers in u64 and negative ones in i64, so each sign is
// checked against its own bound before the narrowing cast: 2147483648 is refused, -2147483648
// passes. `what` only names the value in the error text.
std::int32_t toI32(const msgpack::object& o, const char* what) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            fail(std::string(what) + " does not fit a 32-bit int");
        return static_cast<std::int32_t>(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        if (o.via.i64 < std::numeric_limits<std::int32_t>::min())
            fail(std::string(what) + " does not fit a 32-bit int");
        return static_cast<std::int32_t>(o.via.i64);
    }
    fail(std::string(what) + " is not an integer");
}

// The type is checked before the string member of the union is read, and the length before the
// UTF-8 scan, so an overlong string is refused without being scanned. The returned view points at
// the object's own bytes and must not outlive them.
std::string_view checkedStr(const msgpack::object& o, const char* what, std::size_t maxBytes) {
    if (o.type != msgpack::type::STR)
        fail(std::string(what) + " is not a string");
    if (o.via.str.size > maxBytes)
        fail(std::string(what) + " is longer than the limit");
    const std::string_view s(o.via.str.ptr, o.via.str.size);
    // Relayed as it came, a malformed string would fail a strict decoder on the other side; the
    // sender is the one at fault.
    if (!isValidUtf8(s))
        fail(std::string(what) + " is not valid UTF-8");
    return s;
}

// Copies the checked view, so the result may outlive the Reader it came from.
std::string toStr(const msgpack::object& o, const char* what, std::size_t maxBytes) {
    return std::string(checkedStr(o, what, maxBytes));
}

// Remote-call arguments: an array of at most maxRpcArgs values, each bool, a 32-bit int, a string
// or an array of 32-bit ints.
void checkArgs(const msgpack::object& o, const Limits& lim) {
    // Checks without building anything, so that args() can convert afterwards and rawArgs() can
    // hand on the bytes undecoded under the same rules.
    if (o.type != msgpack::type::ARRAY)
        fail("arguments are not an array");
    if (o.via.array.size > lim.maxRpcArgs)
        fail("more arguments than the limit");
    for (std::uint32_t k = 0; k < o.via.array.size; ++k) {
        const msgpack::object& v = o.via.array.ptr[k];
        switch (v.type) {
            case msgpack::type::BOOLEAN:
                break;
            case msgpack::type::POSITIVE_INTEGER:
            case msgpack::type::NEGATIVE_INTEGER:
                // The result is dropped; the call is made for the exception it throws when the
                // integer does not fit 32 bits.
                toI32(v, "argument");
                break;
            case msgpack::type::STR:
                checkedStr(v, "argument", lim.maxStringBytes);
                break;
            case msgpack::type::ARRAY:
                // maxRpcArgs does not apply to this inner array. Its length is bounded by the
                // unpack limits, which are set from the message's size.
                for (std::uint32_t j = 0; j < v.via.array.size; ++j)
                    toI32(v.via.array.ptr[j], "array argument element");
                break;
            default:
                fail("an argument is not bool, int, str or [int]");
        }
    }
}

// Where the MessagePack value that starts at `at` ends, in bytes already parsed whole.
std::size_t valueEnd(std::string_view bytes, std::size_t at) {
    // Read as unsigned: with a signed char, tags from 0x80 up would be negative, and the range
    // tests and shifts below would go wrong.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Reads a big-endian number of `width` bytes, after checking that those bytes exist: 0x01 0x2c
    // gives 1 * 256 + 44 = 300.
    auto be = [&](std::size_t from, int width) {
        if (from + static_cast<std::size_t>(width) > n)
            fail("a value runs past the message");
        std::size_t v = 0;
        for (int k = 0; k < width; ++k)
            v = (v << 8) | p[from + static_cast<std::size_t>(k)];
        return v;
    };
    std::size_t pending = 1;  // values still to pass, the elements of open containers included
    // Nesting is handled by counting instead of recursion: each pass takes one value off `pending`
    // and adds a container's elements to it. For [1, [2]], the bytes 92 01 91 02, `pending` runs
    // 1, 2, 1, 1, 0 and `at` advances by 4.
    while (pending > 0) {
        if (at >= n)
            fail("a value runs past the message");
        const unsigned char c = p[at];
        --pending;
        // Values that are a single byte: small positive and negative integers, nil, false and
        // true. The upper-bound tests that follow rely on this branch having taken everything up
        // to 0x7f.
        if (c <= 0x7f || c >= 0xe0 || c == 0xc0 || c == 0xc2 || c == 0xc3) {
            at += 1;
        } else if (c <= 0x8f) {
            // A small map keeps its pair count in the low four bits, and a pair is two values:
            // 0x82 adds 4 to `pending`.
            pending += 2 * static_cast<std::size_t>(c & 0x0f);
            at += 1;
        } else if (c <= 0x9f) {
            pending += c & 0x0f;
            at += 1;
        } else if (c <= 0xbf) {
            // A short string keeps its length in the low five bits: 0xa3 advances by 1 + 3 = 4.
            at += 1 + static_cast<std::size_t>(c & 0x1f);
        } else {
            // The rest: a fixed size, or a length of 1, 2 or 4 bytes (ext adds a type byte).
            // clang-format off
            switch (c) {
                // The constant covers the tag and the length bytes, and the payload is added to
                // it: a str8 of 32 bytes advances by 2 + 32 = 34.
                case 0xc4: case 0xd9: at += 2 + be(at + 1, 1); break;  // bin8, str8
                case 0xc5: case 0xda: at += 3 + be(at + 1, 2); break;
                case 0xc6: case 0xdb: at += 5 + be(at + 1, 4); break;
                case 0xc7: at += 3 + be(at + 1, 1); break;  // ext8, 16, 32
                case 0xc8: at += 4 + be(at + 1, 2); break;
                case 0xc9: at += 6 + be(at + 1, 4); break;
                case 0xcc: case 0xd0: at += 2; break;  // 8-bit ints
                // 0xcd and 0xd1 are a tag and two bytes of integer; 0xd4 is a tag, a type byte and
                // one byte of data. The fixed ext sizes below follow the same sum, up to 1 + 1 +
                // 16 = 18 for 0xd8.
                case 0xcd: case 0xd1: case 0xd4: at += 3; break;
                case 0xd5: at += 4; break;
                case 0xca: case 0xce: case 0xd2: at += 5; break;
                case 0xd6: at += 6; break;
                case 0xcb: case 0xcf: case 0xd3: at += 9; break;
                case 0xd7: at += 10; break;
                case 0xd8: at += 18; break;
                // The count has to be read before `at` moves, since it is found relative to the
                // tag. Only the header is stepped over here; the elements are passed by later
                // rounds of the loop.
                case 0xdc: pending += be(at + 1, 2); at += 3; break;  // array16, 32
                case 0xdd: pending += be(at + 1, 4); at += 5; break;
                case 0xde: pending += 2 * be(at + 1, 2); at += 3; break;  // map16, 32
                case 0xdf: pending += 2 * be(at + 1, 4); at += 5; break;
                default: fail("not a MessagePack value");
            }
            // clang-format on
        }
    }
    // A length can carry `at` beyond the buffer. The test at the top of the loop notices that only
    // if another value is still pending, so the last value needs this check.
    if (at > n)
        fail("a value runs past the message");
    return at;
}

// Strict: the integers 0 and 1 are not taken for bools.
bool toBool(const msgpack::object& o, const char* what) {
    if (o.type != msgpack::type::BOOLEAN)
        fail(std::string(what) + " is not a bool");
    return o.via.boolean;
}

// Both float widths arrive in via.f64. Integers are accepted too, because an encoder may write a
// whole number such as 3.0 in integer form; beyond 2^53 the conversion may round.
double toF64(const msgpack::object& o, const char* what) {
    switch (o.type) {
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64:
            return o.via.f64;
        case msgpack::type::POSITIVE_INTEGER:
            return static_cast<double>(o.via.u64);
        case msgpack::type::NEGATIVE_INTEGER:
            return static_cast<double>(o.via.i64);
        default:
            fail(std::string(what) + " is not a number");
    }
}

}  // namespace

// Decodes each sequence into its code point and judges that, since well-formed bit patterns alone
// do not make valid UTF-8. An empty string passes, as the loop never runs.
bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // n is the number of continuation bytes after the lead byte, and cp the code point being
        // gathered. For C3 A9, n is 1 and cp starts at 3, then becomes 3 * 64 + 0x29 = 0xE9.
        std::size_t n;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte where a lead byte is due (0x80 to 0xBF), or a lead byte from
            // 0xF8 up.
            return false;
        }
        // The sequence takes n + 1 bytes, hence `<=`: with two bytes left, a lead byte that wants
        // two more is refused. This must come before the loop that reads p[1] to p[n].
        if (static_cast<std::size_t>(end - p) <= n)
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin[n] is the smallest code point that really needs n continuation bytes. C0 AF decodes
        // to 0x2F, below kMin[1] = 0x80, and is refused as overlong.
        if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        p += n + 1;
    }
    return true;
}

// Searches from the back, so with duplicate keys the last one wins; Reader::props keeps duplicates
// in wire order. The pointer leads into `props` and is good only until that container changes.
// Null means the key is absent, which differs from a key present with a nil value.
const PropValue* findProp(const Props& props, const std::string& key) {
    for (auto it = props.rbegin(); it != props.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

// ---------------------------------------------------------------- Writer

Writer::Writer(Op op, std::uint64_t seq, std::size_t fieldCount) : expected_(fieldCount) {
    out_.reserve(64);
    StringSink sink{&out_};
    Packer p(sink);
    // The array header comes first and includes op and seq, so the field count must be known
    // before any field is written; three fields make an array of 5. finish() compares the promised
    // count with what was written.
    p.pack_array(static_cast<std::uint32_t>(fieldCount + 2));
    p.pack_uint32(static_cast<std::uint32_t>(op));
    p.pack_uint64(seq);
}

// Takes no op or seq; frame() accepts those separately, together with fields that are already
// encoded.
Writer Writer::fieldsOnly(std::size_t fieldCount) {
    return Writer(fieldCount);
}

// Writes the same header as the Writer constructor, then already encoded fields, so one encoded
// body can go out under different seqs. fieldCount must match the number of values in `fields`;
// nothing here checks it.
std::string frame(Op op, std::uint64_t seq, std::size_t fieldCount, std::string_view fields) {
    std::string out;
    // Up to 13 fields, the header needs at most 15 bytes: 1 for the array, 5 for op and 9 for seq.
    // The append then needs no second allocation.
    out.reserve(fields.size() + 16);
    StringSink sink{&out};
    Packer p(sink);
    p.pack_array(static_cast<std::uint32_t>(fieldCount + 2));
    p.pack_uint32(static_cast<std::uint32_t>(op));
    p.pack_uint64(seq);
    // Raw bytes, with no string header: they already are MessagePack values.
    out.append(fields);
    return out;
}

// Like the other field methods, appends one value, counts it and returns the Writer for chaining.
// The order of the calls is the order of the fields, which the Reader addresses by index.
Writer& Writer::str(std::string_view value) {
    StringSink sink{&out_};
    Packer p(sink);
    packStr(p, value);
    ++written_;
    return *this;
}

Writer& Writer::i32(std::int32_t value) {
    // The sink needs a name even though the packer is a temporary: the packer's constructor takes
    // it by non-const reference.
    StringSink sink{&out_};
    Packer(sink).pack_int32(value);
    ++written_;
    return *this;
}

Writer& Writer::u64(std::uint64_t value) {
    StringSink sink{&out_};
    Packer(sink).pack_uint64(value);
    ++written_;
    return *this;
}

Writer& Writer::f64(double value) {
    StringSink sink{&out_};
    Packer(sink).pack_double(value);
    ++written_;
    return *this;
}

Writer& Writer::boolean(bool value) {
    StringSink sink{&out_};
    Packer p(sink);
    value ? p.pack_true() : p.pack_false();
    ++written_;
    return *this;
}

// The whole map is one field whatever its size, so written_ grows by one. Duplicate keys are
// written as they stand and included in the map's size.
Writer& Writer::props(const Props& value) {
    StringSink sink{&out_};
    Packer p(sink);
    p.pack_map(static_cast<std::uint32_t>(value.size()));
    for (const auto& [key, v] : value) {
        packStr(p, key);
        packProp(p, v);
    }
    ++written_;
    return *this;
}

Writer& Writer::args(const Args& value) {
    StringSink sink{&out_};
    Packer p(sink);
    p.pack_array(static_cast<std::uint32_t>(value.size()));
    for (const Arg& a : value)
        packArg(p, a);
    ++written_;
    return *this;
}

// The bytes must hold exactly one complete MessagePack value, such as rawArgs() returns. They go
// in unchecked and count as one field, so anything else would shift the fields after them.
Writer& Writer::encoded(std::string_view field) {
    out_.append(field);
    ++written_;
    return *this;
}

Writer& Writer::options(const RoomOptions& value) {
    StringSink sink{&out_};
    Packer p(sink);
    // Must equal the number of key and value pairs written below; adding an option means raising
    // it, or the decoder would take the extra pair for the next fields.
    p.pack_map(4);
    packStr(p, "visible");
    value.visible ? p.pack_true() : p.pack_false();
    packStr(p, "open");
    value.open ? p.pack_true() : p.pack_false();
    packStr(p, "max_players");
    p.pack_int32(value.maxPlayers);
    packStr(p, "expected_users");
    p.pack_array(static_cast<std::uint32_t>(value.expectedUsers.size()));
    for (const std::string& u : value.expectedUsers)
        packStr(p, u);
    ++written_;
    return *this;
}

Writer& Writer::players(const std::vector<PlayerInfo>& value) {
    StringSink sink{&out_};
    Packer p(sink);
    p.pack_array(static_cast<std::uint32_t>(value.size()));
    for (const PlayerInfo& pl : value) {
        // Each player is an array of its own, in the order that Reader::players reads by position:
        // actor, user id, nick.
        p.pack_array(3);
        p.pack_int32(pl.actor);
        packStr(p, pl.userId);
        packStr(p, pl.nick);
    }
    ++written_;
    return *this;
}

// Moves the buffer out, so it is to be called once, as the last step. The count check is an assert
// and disappears when NDEBUG is defined.
std::string Writer::finish() {
    assert(written_ == expected_ &&
           "Writer: the number of fields written differs from the count given");
    return std::move(out_);
}

// ---------------------------------------------------------------- Reader

struct Reader::Impl {
    // The first chunk is sized to the message: the library's default of 8 KiB costs more to
    // obtain and release than a message of a few dozen bytes takes to decode. Decoded objects
    // take a small multiple of the message's size; a message that needs more grows the zone.
    explicit Impl(std::size_t messageBytes)
        : zone(std::min<std::size_t>(MSGPACK_ZONE_CHUNK_SIZE, 16 * messageBytes + 64)) {}
    // Holds the memory of the decoded tree; `root` and `fields` point into it, so they are valid
    // only as long as the zone is.
    msgpack::zone zone;
    msgpack::object root;
    const msgpack::object* fields = nullptr;  // The array elements after op and seq.
    std::size_t count = 0;
    Limits limits;
    // A view of the caller's buffer, not a copy. rawArgs() cuts its result out of it, so that
    // buffer must still exist when rawArgs() is called.
    std::string_view bytes;

    // The field accessors go through here, so an index past the end becomes a ProtocolViolation
    // and not a stray read. Index 0 is the first element after op and seq.
    const msgpack::object& at(std::size_t i) const {
        if (i >= count)
            fail("field " + std::to_string(i) + " is missing");
        return fields[i];
    }
};

// Decodes the whole message at once and checks only its envelope: size, array shape, op and seq.
// The fields' types and limits are checked when an accessor reads them, so a Reader that was built
// can still throw later.
Reader::Reader(std::string_view bytes, const Limits& limits)
    : impl_(std::make_unique<Impl>(bytes.size())) {
    impl_->limits = limits;
    impl_->bytes = bytes;
    if (bytes.size() > limits.maxMessageBytes)
        fail("message larger than the limit");
    // A message of at most maxMessageBytes cannot hold more elements than bytes; the depth bound
    // keeps a hostile nesting from exhausting the stack.
    const msgpack::unpack_limit bound(bytes.size(), bytes.size(), limits.maxMessageBytes, 0, 0, 4);
    try {
        // unpack moves offset past the one value it read; if that is short of the end, something
        // follows the message and it is refused.
        std::size_t offset = 0;
        bool referenced = false;
        impl_->root = msgpack::unpack(impl_->zone, bytes.data(), bytes.size(), offset, referenced,
                                      nullptr, nullptr, bound);
        if (offset != bytes.size())
            fail("trailing bytes after the message");
    } catch (const ProtocolViolation&) {
        // Rethrown untouched, so the trailing-bytes error keeps its own text and does not fall to
        // the general handler, which rewords the library's exceptions.
        throw;
    } catch (const std::exception& e) {
        fail(std::string("not a MessagePack value: ") + e.what());
    }
    const msgpack::object& root = impl_->root;
    // The type is tested first because via.array means nothing for other types. With at least two
    // elements assured, ptr[0] and ptr[1] below may be read.
    if (root.type != msgpack::type::ARRAY || root.via.array.size < 2)
        fail("a message is an array of at least op and seq");
    const msgpack::object& op = root.via.array.ptr[0];
    const msgpack::object& seq = root.via.array.ptr[1];
    if (op.type != msgpack::type::POSITIVE_INTEGER || op.via.u64 > 0xffffffffu)
        fail("op is not an unsigned integer");
    if (seq.type != msgpack::type::POSITIVE_INTEGER)
        fail("seq is not an unsigned integer");
    op_ = static_cast<std::uint32_t>(op.via.u64);
    seq_ = seq.via.u64;
    // An array of 5 elements leaves 3 fields. The size test above keeps this subtraction from
    // wrapping around.
    impl_->fields = root.via.array.ptr + 2;
    impl_->count = root.via.array.size - 2;
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl.
Reader::~Reader() = default;
// Impl stays where it is on the heap, so its inner pointers survive the move. The Reader moved
// from has none left and may only be assigned to or destroyed.
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

std::size_t Reader::fieldCount() const {
    return impl_->count;
}

// A minimum, not an exact count: extra fields are let through. The client relies on this for
// WELCOME, which requires two fields and reads the session's id and secret only when there are at
// least four.
void Reader::require(std::size_t n) const {
    if (impl_->count < n)
        fail("message has too few fields");
}

std::string Reader::str(std::size_t i) const {
    return toStr(impl_->at(i), "string field", impl_->limits.maxStringBytes);
}

std::int32_t Reader::i32(std::size_t i) const {
    return toI32(impl_->at(i), "int field");
}

// Uses the full 64-bit range, unlike i32(); a negative integer or a float is refused.
std::uint64_t Reader::u64(std::size_t i) const {
    const msgpack::object& o = impl_->at(i);
    if (o.type != msgpack::type::POSITIVE_INTEGER)
        fail("uint field is not an unsigned integer");
    return o.via.u64;
}

double Reader::f64(std::size_t i) const {
    return toF64(impl_->at(i), "f64 field");
}

bool Reader::boolean(std::size_t i) const {
    return toBool(impl_->at(i), "bool field");
}

Props Reader::props(std::size_t i) const {
    const msgpack::object& o = impl_->at(i);
    const Limits& lim = impl_->limits;
    if (o.type != msgpack::type::MAP)
        fail("properties are not a map");
    if (o.via.map.size > lim.maxPropKeys)
        fail("more property keys than the limit");
    Props out;
    // Reserved only after the key count has passed its limit, so a message cannot dictate the size
    // of this allocation.
    out.reserve(o.via.map.size);
    for (std::uint32_t k = 0; k < o.via.map.size; ++k) {
        const msgpack::object_kv& kv = o.via.map.ptr[k];
        std::string key = toStr(kv.key, "property key", lim.maxPropKeyBytes);
        if (key.empty())
            fail("a property key is empty");
        const msgpack::object& v = kv.val;
        switch (v.type) {
            case msgpack::type::NIL:
                // nil is kept as an entry with an empty value, not skipped, so the caller can tell
                // it from a key that was not sent.
                out.emplace_back(std::move(key), std::monostate{});
                break;
            case msgpack::type::BOOLEAN:
                out.emplace_back(std::move(key), v.via.boolean);
                break;
            case msgpack::type::POSITIVE_INTEGER:
            case msgpack::type::NEGATIVE_INTEGER:
                out.emplace_back(std::move(key), toI32(v, "property value"));
                break;
            case msgpack::type::FLOAT32:
            case msgpack::type::FLOAT64:
                out.emplace_back(std::move(key), v.via.f64);
                break;
            case msgpack::type::STR:
                out.emplace_back(std::move(key), toStr(v, "property value", lim.maxStringBytes));
                break;
            default:
                fail("a property value is not nil, bool, int, f64 or str");
        }
    }
    return out;
}

Args Reader::args(std::size_t i) const {
    const msgpack::object& o = impl_->at(i);
    // Must come first: the loop below reads the union by type and treats whatever is not a bool,
    // string or array as an integer, which holds only after this check.
    checkArgs(o, impl_->limits);
    Args out;
    out.reserve(o.via.array.size);
    for (std::uint32_t k = 0; k < o.via.array.size; ++k) {
        const msgpack::object& v = o.via.array.ptr[k];
        switch (v.type) {
            case msgpack::type::BOOLEAN:
                out.emplace_back(v.via.boolean);
                break;
            case msgpack::type::STR:
                // Length and UTF-8 were already verified by checkArgs, so the bytes are copied
                // without a second check.
                out.emplace_back(std::string(v.via.str.ptr, v.via.str.size));
                break;
            case msgpack::type::ARRAY: {
                std::vector<std::int32_t> ints;
                ints.reserve(v.via.array.size);
                for (std::uint32_t j = 0; j < v.via.array.size; ++j)
                    ints.push_back(toI32(v.via.array.ptr[j], "array argument element"));
                out.emplace_back(std::move(ints));
                break;
            }
            default:  // an integer, as checkArgs found
                out.emplace_back(toI32(v, "argument"));
        }
    }
    return out;
}

// Returns the still encoded bytes of field i, to be passed on through Writer::encoded without
// decoding and encoding again. The decoded tree keeps no byte positions, so the field is found by
// walking the message from its start.
std::string_view Reader::rawArgs(std::size_t i) const {
    checkArgs(impl_->at(i), impl_->limits);
    // The root array's header, then op, seq and the fields before this one.
    const std::string_view bytes = impl_->bytes;
    const auto head = static_cast<unsigned char>(bytes.at(0));
    // The size of the root header: one byte for up to 15 elements, three for array16 (0xdc),
    // otherwise five for array32. The constructor has already established that the root is an
    // array.
    std::size_t at = head <= 0x9f ? 1 : head == 0xdc ? 3 : 5;
    // i + 2 because op and seq stand before field 0: for field 1, three values are passed over.
    for (std::size_t k = 0; k < i + 2; ++k)
        at = valueEnd(bytes, at);
    return bytes.substr(at, valueEnd(bytes, at) - at);
}

RoomOptions Reader::options(std::size_t i) const {
    const msgpack::object& o = impl_->at(i);
    const Limits& lim = impl_->limits;
    if (o.type != msgpack::type::MAP)
        fail("room options are not a map");
    RoomOptions out;
    // Absent options keep their defaults; unknown ones are left for later versions.
    for (std::uint32_t k = 0; k < o.via.map.size; ++k) {
        const msgpack::object_kv& kv = o.via.map.ptr[k];
        // The name is checked even for an option that is then ignored, so a key that is not a
        // string fails the message.
        const std::string key = toStr(kv.key, "option name", lim.maxStringBytes);
        if (key == "visible") {
            out.visible = toBool(kv.val, "visible");
        } else if (key == "open") {
            out.open = toBool(kv.val, "open");
        } else if (key == "max_players") {
            // Zero is accepted; only negative values are refused.
            out.maxPlayers = toI32(kv.val, "max_players");
            if (out.maxPlayers < 0)
                fail("max_players is negative");
        } else if (key == "expected_users") {
            if (kv.val.type != msgpack::type::ARRAY)
                fail("expected_users is not an array");
            // Appends, so an expected_users key that occurs twice adds both lists, whereas for the
            // other options the later value replaces the earlier one.
            for (std::uint32_t j = 0; j < kv.val.via.array.size; ++j)
                out.expectedUsers.push_back(
                    toStr(kv.val.via.array.ptr[j], "expected user", lim.maxStringBytes));
        }
    }
    return out;
}

std::vector<PlayerInfo> Reader::players(std::size_t i) const {
    const msgpack::object& o = impl_->at(i);
    if (o.type != msgpack::type::ARRAY)
        fail("players are not an array");
    std::vector<PlayerInfo> out;
    for (std::uint32_t k = 0; k < o.via.array.size; ++k) {
        const msgpack::object& p = o.via.array.ptr[k];
        // Further elements after the first three are tolerated and ignored. The type test comes
        // first, so that the array's size is read only from an array.
        if (p.type != msgpack::type::ARRAY || p.via.array.size < 3)
            fail("a player is not [actor, user_id, nick]");
        out.push_back({toI32(p.via.array.ptr[0], "actor"),
                       toStr(p.via.array.ptr[1], "user id", impl_->limits.maxStringBytes),
                       toStr(p.via.array.ptr[2], "nick", impl_->limits.maxStringBytes)});
    }
    return out;
}

}  // namespace net
