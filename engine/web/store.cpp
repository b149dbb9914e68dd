// The key-value store in the browser's local storage: one entry a key, under the store's prefix,
// the value tagged with its kind ("t:" a text, "i:" an integer). Local storage writes at once and
// outlives the page, as the desktop's committed transactions outlive the process.
#include "engine/store.h"

#include <charconv>
#include <cstdlib>

#include "engine/web/bridge.h"

namespace engine {
namespace {

int g_memory_stores = 0;

std::string read(const std::string& key) {
    char* v = dv_store_get(key.c_str());
    if (!v)
        return {};
    std::string out(v);
    std::free(v);
    return out;
}

}  // namespace

// The prefix is kept as the store's path: "duelvane/" for the game's folder. sqlite3 handles do
// not exist here; db_ stays null.
Store::Store(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Store::~Store() {
    // A store in memory lives only as long as the object, as on the desktop.
    if (path_.rfind("memory:", 0) == 0)
        dv_store_clear(path_.c_str());
}

std::unique_ptr<Store> Store::open_folder(const std::string& folder) {
    return std::unique_ptr<Store>(new Store(nullptr, folder + "/"));
}

std::unique_ptr<Store> Store::open_file(const std::string& path) {
    return std::unique_ptr<Store>(new Store(nullptr, path + ":"));
}

std::unique_ptr<Store> Store::in_memory() {
    auto s = std::unique_ptr<Store>(
        new Store(nullptr, "memory:" + std::to_string(++g_memory_stores) + "/"));
    dv_store_clear(s->path_.c_str());
    return s;
}

bool Store::prepare() {
    return true;
}

std::string Store::get_text(std::string_view key) const {
    std::string v = read(path_ + std::string(key));
    return v.rfind("t:", 0) == 0 ? v.substr(2) : std::string();
}

void Store::set_text(std::string_view key, std::string_view value) {
    dv_store_set((path_ + std::string(key)).c_str(), ("t:" + std::string(value)).c_str());
}

int Store::get_int(std::string_view key) const {
    std::string v = read(path_ + std::string(key));
    int out = 0;
    if (v.rfind("i:", 0) == 0)
        std::from_chars(v.data() + 2, v.data() + v.size(), out);
    return out;
}

void Store::set_int(std::string_view key, int value) {
    dv_store_set((path_ + std::string(key)).c_str(), ("i:" + std::to_string(value)).c_str());
}

bool Store::has_key(std::string_view key) const {
    char* v = dv_store_get((path_ + std::string(key)).c_str());
    std::free(v);
    return v != nullptr;
}

void Store::delete_key(std::string_view key) {
    dv_store_delete((path_ + std::string(key)).c_str());
}

void Store::delete_all() {
    dv_store_clear(path_.c_str());
}

std::string default_data_folder() {
    return "duelvane";
}

}  // namespace engine
