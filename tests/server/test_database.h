// Test helper: a fresh store per test, a SQLite file or a PostgreSQL schema of its own.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// "sqlite" or "postgresql", the two back ends every store and endpoint test runs on.
inline const char* const backends[] = {"sqlite", "postgresql"};

// The PostgreSQL connection string from DUELVANE_TEST_PG, or empty when it is unset.
std::string postgresConnection();

// Cuts every PostgreSQL connection whose application_name is name, as a server restart would.
void cutPostgresConnections(const std::string& applicationName);

class TestDatabase {
  public:
    // For "postgresql" a schema with a random name is made (and dropped with the object), so tests
    // that run in parallel never see each other's rows. Call available() first.
    TestDatabase(const std::string& backend, const std::filesystem::path& dir);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The server's --db value.
    [[nodiscard]] const std::string& db() const { return db_; }

    // False (with the reason) when the back end cannot be tested here.
    static bool available(const std::string& backend, std::string& why);

  private:
    std::string schema_;
    std::string db_;
};

}  // namespace testkit

// Skips the current test when its back end cannot be tested, saying why.
#define DUELVANE_REQUIRE_BACKEND(backend)                     \
    do {                                                      \
        std::string why_;                                     \
        if (!testkit::TestDatabase::available(backend, why_)) \
            GTEST_SKIP() << why_;                             \
    } while (0)
