// The key-value store on SQLite.
#include "engine/store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/log.h"

namespace engine {
namespace {

// Binds a key without copying; SQLITE_STATIC is fine because the statement is reset before the
// caller's string goes away.
void bind_text(sqlite3_stmt* st, int i, std::string_view s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

// Runs a prepared statement to its end and resets it, logging a failure.
bool run(sqlite3* db, sqlite3_stmt* st, const char* what) {
    int rc = sqlite3_step(st);
    // The reset ends the statement's implicit transaction and makes it ready to bind again;
    // unbinding drops the pointers to the caller's text, which bind_text did not copy.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        log_error(std::string("store: ") + what + " failed: " + sqlite3_errmsg(db));
        return false;
    }
    return true;
}

}  // namespace

Store::Store(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Store::~Store() {
    // Statements go first because sqlite3_close refuses to close a connection that still has any.
    // Finalizing null does nothing, so a store whose prepare() stopped halfway is cleaned up the
    // same way.
    for (sqlite3_stmt* st : {get_, put_, has_, del_})
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

std::unique_ptr<Store> Store::open_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        log_error("store: cannot create the data folder " + folder + ": " + ec.message());
        return nullptr;
    }
    return open_file((std::filesystem::path(folder) / "store.sqlite3").string());
}

std::unique_ptr<Store> Store::open_file(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        log_error("store: cannot open " + path + ": " +
                  (db ? sqlite3_errmsg(db) : "out of memory"));
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        // The message is read before that, since it belongs to the handle.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 2000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db, 2000);
    // WAL keeps a committed write on disk even if the process dies right after; FULL
    // synchronisation also keeps it across a power cut, at a cost that a handful of keys can bear.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* err = nullptr;
    if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        log_error("store: cannot set up " + path + ": " + (err ? err : "unknown error"));
        sqlite3_free(err);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<Store> s(new Store(db, path));
    // From here the Store owns the connection, so a failed prepare() closes it through the
    // destructor.
    if (!s->prepare())
        return nullptr;
    return s;
}

std::unique_ptr<Store> Store::in_memory() {
    return open_file(":memory:");
}

bool Store::prepare() {
    struct {
        sqlite3_stmt** st;
        const char* sql;
    } list[] = {
        {&get_, "SELECT value FROM kv WHERE key = ?1"},
        {&put_,
         "INSERT INTO kv (key, value) VALUES (?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&has_, "SELECT 1 FROM kv WHERE key = ?1"},
        {&del_, "DELETE FROM kv WHERE key = ?1"},
    };
    // The write statement is an upsert, so setting an existing key replaces its value and may turn
    // a text into an integer.
    for (auto& [st, sql] : list)
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) != SQLITE_OK) {
            log_error(std::string("store: cannot prepare a statement: ") + sqlite3_errmsg(db_));
            return false;
        }
    return true;
}

std::string Store::get_text(std::string_view key) const {
    bind_text(get_, 1, key);
    std::string out;
    // The value column has no declared type, so SQLite keeps the kind that was bound. The kind is
    // tested before reading because sqlite3_column_text would convert an integer 7 to "7".
    if (sqlite3_step(get_) == SQLITE_ROW && sqlite3_column_type(get_, 0) == SQLITE_TEXT) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
        // Copied before the reset, which invalidates the pointer. The explicit length keeps zero
        // bytes inside the text.
        out.assign(p, static_cast<std::size_t>(sqlite3_column_bytes(get_, 0)));
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return out;
}

void Store::set_text(std::string_view key, std::string_view value) {
    bind_text(put_, 1, key);
    bind_text(put_, 2, value);
    run(db_, put_, "writing a text");
}

int Store::get_int(std::string_view key) const {
    bind_text(get_, 1, key);
    int out = 0;
    if (sqlite3_step(get_) == SQLITE_ROW && sqlite3_column_type(get_, 0) == SQLITE_INTEGER)
        out = sqlite3_column_int(get_, 0);
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return out;
}

void Store::set_int(std::string_view key, int value) {
    bind_text(put_, 1, key);
    sqlite3_bind_int(put_, 2, value);
    run(db_, put_, "writing an integer");
}

bool Store::has_key(std::string_view key) const {
    bind_text(has_, 1, key);
    // Looks for the row whatever its kind, which tells a stored 0 or empty text from an absent
    // key.
    bool found = sqlite3_step(has_) == SQLITE_ROW;
    sqlite3_reset(has_);
    sqlite3_clear_bindings(has_);
    return found;
}

void Store::delete_key(std::string_view key) {
    bind_text(del_, 1, key);
    // Deleting an absent key also ends in SQLITE_DONE, so it counts as success.
    run(db_, del_, "deleting a key");
}

void Store::delete_all() {
    char* err = nullptr;
    if (sqlite3_exec(db_, "DELETE FROM kv", nullptr, nullptr, &err) != SQLITE_OK) {
        log_error(std::string("store: deleting every key failed: ") + (err ? err : ""));
        sqlite3_free(err);
    }
}

std::string default_data_folder() {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset. The function only builds the path;
    // open_folder creates it.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "duelvane").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "duelvane").string();
    return (fs::temp_directory_path() / "duelvane").string();
}

}  // namespace engine
