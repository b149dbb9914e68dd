// JSON records: plain structs filled from JSON by exact key name and written back as compact JSON
// in declared key order. The JSON library stays inside json_record.cpp.
//
//   struct CardRecord {
//       std::string name;
//       int id = 0;
//       std::vector<float> values;
//       template <class V> void describe(V& v) {
//           v.field("name", name);
//           v.field("id", id);
//           v.field("values", values);
//       }
//   };
//   CardRecord c = engine::json::read<CardRecord>(R"({"name":"Volt","id":3})");
//   std::string text = engine::json::write(c);   // {"name":"Volt","id":3,"values":[]}
//
// Reading never throws: absent keys and null leave the field empty, unknown keys are ignored, a
// value of the wrong type reads as empty and logs one line naming the key.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

// A field that keeps any JSON value as its compact text ("" when absent).
struct Raw {
    std::string text;
    friend bool operator==(const Raw&, const Raw&) = default;
};

class Reader;
class Writer;

template <class T>
concept Record = requires(T& t, Reader& r) {
    t.describe(r);
};

class Reader {
  public:
    // node is a parsed value of the JSON library (json_record.cpp makes these).
    explicit Reader(const void* node) : node_(node) {}

    template <class T>
    void field(const char* key, T& out) {
        const void* saved = node_;
        const char* saved_key = key_;
        node_ = child(key);
        key_ = key;
        if (node_)
            value(out);
        else
            out = T{};
        node_ = saved;
        key_ = saved_key;
    }

    void value(std::string& out);
    void value(bool& out);
    void value(int& out);
    void value(std::int64_t& out);
    void value(float& out);
    void value(double& out);
    void value(Raw& out);
    template <Record T>
    void value(T& out) {
        out = T{};
        if (!is_object()) {
            wrong("an object");
            return;
        }
        out.describe(*this);
    }
    template <class T>
    void value(std::vector<T>& out) {
        out.clear();
        if (!is_array()) {
            wrong("an array");
            return;
        }
        const void* saved = node_;
        std::size_t n = array_size();
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            node_ = element(saved, i);
            value(out[i]);
        }
        node_ = saved;
    }

  private:
    // Null and absent both give nullptr here, so both leave the field empty without a log line.
    const void* child(const char* key) const;
    bool is_object() const;
    bool is_array() const;
    std::size_t array_size() const;
    static const void* element(const void* array, std::size_t i);
    void wrong(const char* expected) const;

    const void* node_;
    const char* key_ = "";
};

class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}

    template <class T>
    void field(const char* key, const T& v) {
        if (!first_)
            out_ += ',';
        first_ = false;
        key_text(key);
        value(v);
    }

    void value(const std::string& v);
    void value(bool v);
    void value(int v);
    void value(std::int64_t v);
    void value(float v);
    void value(double v);
    void value(const Raw& v);
    template <Record T>
    void value(const T& rec) {
        out_ += '{';
        Writer inner(out_);
        const_cast<T&>(rec).describe(inner);
        out_ += '}';
    }
    template <class T>
    void value(const std::vector<T>& list) {
        out_ += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out_ += ',';
            value(list[i]);
        }
        out_ += ']';
    }

  private:
    void key_text(const char* key);
    std::string& out_;
    bool first_ = true;
};

// How deeply arrays and objects may nest in a text the client reads. The replies it knows nest
// four or five levels; the bound keeps every later walk of a parsed tree (copy, write, look-up)
// shallow whatever a server sends.
inline constexpr int kMaxDepth = 64;

// Whether the nesting of text stays within max_depth: one pass over the bytes, brackets inside
// strings not counted. It judges nesting only; the parser still judges the rest.
bool nesting_within(std::string_view text, int max_depth = kMaxDepth);

// Parses text and fills out; false (out left empty, one log line) if the text is no JSON object or
// nests deeper than kMaxDepth.
bool read_into(std::string_view text, void (*fill)(Reader&, void*), void* out);

template <Record T>
bool read(std::string_view text, T& out) {
    out = T{};
    return read_into(
        text, [](Reader& r, void* p) { static_cast<T*>(p)->describe(r); }, &out);
}

template <Record T>
T read(std::string_view text) {
    T out{};
    read(text, out);
    return out;
}

template <Record T>
std::string write(const T& rec) {
    std::string out;
    Writer w(out);
    w.value(rec);
    return out;
}

}  // namespace engine::json
