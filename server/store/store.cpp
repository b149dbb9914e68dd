// Chooses the store's back end from the settings' connection text.
#include "server/store/store.h"

#include "server/store/soci_store.h"

#include <stdexcept>

namespace server {

std::unique_ptr<Store> openStore(const std::string& db, const std::filesystem::path& dataDir,
                                 int connections) {
    if (db.empty()) {
        std::filesystem::create_directories(dataDir);
        return std::make_unique<SociStore>(SociStore::Backend::Sqlite,
                                           (dataDir / "duelvane.db").string(), connections);
    }
    if (db.starts_with("sqlite:")) {
        return std::make_unique<SociStore>(SociStore::Backend::Sqlite, db.substr(7), connections);
    }
    if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
        return std::make_unique<SociStore>(SociStore::Backend::Postgresql, db, connections);
    }
    if (db.starts_with("postgresql:")) {
        return std::make_unique<SociStore>(SociStore::Backend::Postgresql, db.substr(11),
                                           connections);
    }
    // The text itself stays out of the message: it may hold a password.
    throw std::runtime_error(
        "unknown kind of store in the db setting: use sqlite:PATH, postgresql://URI or "
        "postgresql:KEY=VALUE ... (or leave it empty for SQLite in the data folder)");
}

}  // namespace server
