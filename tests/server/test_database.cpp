// Per-test SQLite files and PostgreSQL schemas.
#include "test_database.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>

#include <cstdlib>
#include <random>

namespace testkit {

// Gives each test storage of its own and the connection text that leads to it: a file in the
// test's folder for SQLite, a newly created schema for PostgreSQL. schema_ is set only for
// PostgreSQL, and the destructor uses it to decide whether there is anything to drop.
std::string postgresConnection() {
    const char* pg = std::getenv("DUELVANE_TEST_PG");
    return pg ? pg : "";
}

// Looks only at the setting and opens no connection. why is written only when the result is false.
bool TestDatabase::available(const std::string& backend, std::string& why) {
    if (backend == "postgresql" && postgresConnection().empty()) {
        why =
            "DUELVANE_TEST_PG is unset: the PostgreSQL run is skipped (scripts/test starts a "
            "cluster and sets it)";
        return false;
    }
    return true;
}

TestDatabase::TestDatabase(const std::string& backend, const std::filesystem::path& dir) {
    if (backend == "sqlite") {
        db_ = "sqlite:" + (dir / "store.db").string();
        return;
    }
    std::random_device rd;
    // The leading letter is needed because an unquoted SQL name cannot start with a digit.
    schema_ = "t" + std::to_string(rd()) + std::to_string(rd());
    soci::session sql(soci::postgresql, postgresConnection());
    sql << "CREATE SCHEMA " + schema_;
    // With this search_path, table names without a schema resolve to the test's own schema.
    db_ = "postgresql:" + postgresConnection() + " options='-c search_path=" + schema_ + "'";
}

void cutPostgresConnections(const std::string& applicationName) {
    soci::session sql(soci::postgresql, postgresConnection());
    int cut = 0;
    // COUNT makes the query call pg_terminate_backend for each matching row and return a single
    // number.
    sql << "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = "
           ":a",
        soci::use(applicationName), soci::into(cut);
}

TestDatabase::~TestDatabase() {
    if (schema_.empty())
        return;
    // An exception that left the destructor would end the whole test program.
    try {
        soci::session sql(soci::postgresql, postgresConnection());
        sql << "DROP SCHEMA " + schema_ + " CASCADE";
    } catch (...) {
        // A schema left behind dies with the throw-away cluster.
    }
}

}  // namespace testkit
