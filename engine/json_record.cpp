// JSON records over nlohmann::json: the reader's type checks and the writer's number formats.
#include "engine/json_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace engine::json {
namespace {

// Fills records from JSON text and writes them back. On the way in, read_into checks the nesting,
// parses, and hands a Reader over the root object to a fill callback. Each field call then points
// node_ at a child, and the value overload for the field's type converts it or logs through wrong.
// On the way out, the Writer overloads append to one shared string. Nodes travel as const void*
// and point into the tree that read_into owns, so a Reader must not be used after the fill
// returns.
const nlohmann::json& node(const void* p) {
    return *static_cast<const nlohmann::json*>(p);
}

const char* type_name(const nlohmann::json& j) {
    return j.type_name();
}

}  // namespace

const void* Reader::child(const char* key) const {
    const auto& j = node(node_);
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool Reader::is_object() const {
    return node(node_).is_object();
}
bool Reader::is_array() const {
    return node(node_).is_array();
}
std::size_t Reader::array_size() const {
    return node(node_).size();
}
// The const operator[] does not check its range, so i must be below array_size().
const void* Reader::element(const void* array, std::size_t i) {
    return &node(array)[i];
}

// Elements of an array are reported under the array's key, because the vector overload moves node_
// but leaves key_ alone.
void Reader::wrong(const char* expected) const {
    log("json: \"" + std::string(key_) + "\" should be " + expected + " but is " +
        type_name(node(node_)) + "; it reads as empty");
}

void Reader::value(std::string& out) {
    const auto& j = node(node_);
    if (j.is_string()) {
        out = j.get_ref<const std::string&>();
    } else {
        out.clear();
        // child() already filters null fields, but an array element can still be null: ["a", null]
        // reads as "a" and "" without a log line.
        if (!j.is_null())
            wrong("a string");
    }
}

void Reader::value(bool& out) {
    const auto& j = node(node_);
    out = false;
    if (j.is_boolean())
        out = j.get<bool>();
    else if (!j.is_null())
        wrong("true or false");
}

namespace {
// Integers also accept a whole number written with a fraction ("3.0"), as number parsers of
// other languages do; anything that does not fit reads as 0.
template <class Int>
bool read_int(const nlohmann::json& j, Int& out) {
    // Set first, so that each false return below leaves 0 behind.
    out = 0;
    if (j.is_number_integer()) {
        // The parser stores non-negative integers as unsigned. The range is checked before the
        // cast, so 3000000000 read into an int gives 0 rather than a wrapped negative number.
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
                return false;
            out = static_cast<Int>(u);
            return true;
        }
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            return false;
        out = static_cast<Int>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number equals its own floor: 3.0 passes this test and reads as 3, while 3.5 has
        // floor 3 and is refused.
        if (std::floor(d) != d || d < static_cast<double>(std::numeric_limits<Int>::min()) ||
            d > static_cast<double>(std::numeric_limits<Int>::max()))
            return false;
        out = static_cast<Int>(d);
        return true;
    }
    return false;
}
}  // namespace

void Reader::value(int& out) {
    if (!read_int(node(node_), out))
        wrong("a whole number");
}

void Reader::value(std::int64_t& out) {
    if (!read_int(node(node_), out))
        wrong("a whole number");
}

void Reader::value(double& out) {
    const auto& j = node(node_);
    out = 0;
    if (j.is_number())
        out = j.get<double>();
    else
        wrong("a number");
}

void Reader::value(float& out) {
    // Needs no initial value, since the double overload sets it to 0 before looking at the type.
    double d;
    value(d);
    out = static_cast<float>(d);
}

void Reader::value(Raw& out) {
    // dump() writes no whitespace, and nlohmann::json keeps object keys sorted, so {"b": 1, "a":
    // 2} is stored as {"a":2,"b":1}.
    out.text = node(node_).dump();
}

bool nesting_within(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and expose the
            // brackets after it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool read_into(std::string_view text, void (*fill)(Reader&, void*), void* out) {
    // Comes before the parse, so that no tree is built for a text that is too deep.
    if (!nesting_within(text)) {
        log("json: the text nests deeper than " + std::to_string(kMaxDepth) +
            " levels; the record stays empty");
        return false;
    }
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before any other use.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        log("json: the text is not valid JSON; the record stays empty");
        return false;
    }
    if (!j.is_object()) {
        log(std::string("json: expected an object but got ") + j.type_name() +
            "; the record stays empty");
        return false;
    }
    Reader r(&j);
    // Reached only for an object root. On the refusals above, out is left as the caller passed it,
    // which is why read() resets it first.
    fill(r, out);
    return true;
}

void Writer::key_text(const char* key) {
    // The explicit std::string matters: a bare const char* would convert to bool and pick that
    // overload.
    value(std::string(key));
    out_ += ':';
}

void Writer::value(const std::string& v) {
    // The -1 keeps the text on one line, false leaves non-ASCII characters as UTF-8, and replace
    // substitutes invalid UTF-8 where dump would otherwise throw.
    out_ += nlohmann::json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Writer::value(bool v) {
    out_ += v ? "true" : "false";
}
void Writer::value(int v) {
    out_ += std::to_string(v);
}
void Writer::value(std::int64_t v) {
    out_ += std::to_string(v);
}

namespace {
// The shortest text that reads back as the same number; JSON has no NaN or infinity.
template <class F>
void write_number(std::string& out, F v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
#if defined(__cpp_lib_to_chars)
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, p);
#else
    // A library without floating-point to_chars (the browser build's): the fewest significant
    // digits that read back as the same number.
    int n = 0;
    for (int digits = 1; digits <= std::numeric_limits<F>::max_digits10; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (static_cast<F>(std::strtod(buf, nullptr)) == v)
            break;
    }
    out.append(buf, static_cast<std::size_t>(std::max(n, 0)));
#endif
}
}  // namespace

void Writer::value(float v) {
    write_number(out_, v);
}
void Writer::value(double v) {
    write_number(out_, v);
}
void Writer::value(const Raw& v) {
    // The text goes in as it is, so it must already be valid JSON. Empty text becomes null, which
    // a Reader field turns back into empty text.
    out_ += v.text.empty() ? "null" : v.text;
}

}  // namespace engine::json
