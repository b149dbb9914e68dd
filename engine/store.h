// The persistent key-value store of texts and integers, one small SQLite table in WAL mode.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Each write is its own committed transaction, so it survives a crash of the process right
// after it. A key holds either a text or an integer; reading it as the other kind gives the
// empty value, as an absent key does.
class Store {
  public:
    // Opens (creating if needed) folder/store.sqlite3, creating the folder too. Gives nullptr and
    // logs the reason when the file cannot be opened.
    static std::unique_ptr<Store> open_folder(const std::string& folder);
    static std::unique_ptr<Store> open_file(const std::string& path);
    // A store that lives only as long as the process (tests, and before a folder is known).
    static std::unique_ptr<Store> in_memory();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::string get_text(std::string_view key) const;  // absent: ""
    void set_text(std::string_view key, std::string_view value);
    int get_int(std::string_view key) const;  // absent: 0
    void set_int(std::string_view key, int value);
    bool has_key(std::string_view key) const;
    void delete_key(std::string_view key);
    void delete_all();

    const std::string& path() const { return path_; }

  private:
    Store(sqlite3* db, std::string path);
    bool prepare();
    sqlite3* db_;
    std::string path_;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
};

// The store the game uses. Until set_store is called it is an in-memory store.
Store& store();
void set_store(std::unique_ptr<Store> s);

// The per-user data folder of a desktop run without a window: $XDG_DATA_HOME/duelvane, else
// ~/.local/share/duelvane (the window build uses the platform's preference path instead).
std::string default_data_folder();

}  // namespace engine
