// The store's tables, created and upgraded step by step, recorded in schema_version.
#include "server/store/schema.h"

#include <string>
#include <vector>

namespace server {

namespace {

// Step n brings the schema from version n - 1 to n. Never edit a step that has shipped: add one.
const std::vector<std::vector<std::string>>& steps() {
    static const std::vector<std::vector<std::string>> all = {
        {
            "CREATE TABLE cards (id BIGINT PRIMARY KEY, name TEXT NOT NULL, model TEXT NOT NULL, "
            "brand TEXT NOT NULL,"
            " image TEXT NOT NULL, logo TEXT NOT NULL, start_price DOUBLE PRECISION NOT NULL,"
            " maximum_range BIGINT NOT NULL, charging_time DOUBLE PRECISION NOT NULL,"
            " battery_capacity DOUBLE PRECISION NOT NULL, power BIGINT NOT NULL,"
            " boot_capacity DOUBLE PRECISION NOT NULL, status BIGINT NOT NULL,"
            " created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
            "CREATE TABLE game_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE users (id BIGINT PRIMARY KEY, emp_code TEXT NOT NULL, player_name TEXT "
            "NOT NULL,"
            " organization_name TEXT NOT NULL, job_role TEXT NOT NULL, dealer_code TEXT NOT NULL,"
            " created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
            "CREATE INDEX users_dealer ON users (dealer_code)",
            "CREATE TABLE user_brands (user_id BIGINT NOT NULL, brand TEXT NOT NULL, PRIMARY KEY "
            "(user_id, brand))",
            "CREATE INDEX user_brands_brand ON user_brands (brand)",
            // open_starts counts starts that no win has used up yet; see Store::recordWin.
            "CREATE TABLE counters (user_id BIGINT NOT NULL, scope BIGINT NOT NULL, played BIGINT "
            "NOT NULL,"
            " won BIGINT NOT NULL, open_starts BIGINT NOT NULL, created_at BIGINT NOT NULL,"
            " updated_at BIGINT NOT NULL, PRIMARY KEY (user_id, scope))",
            "CREATE INDEX counters_scope ON counters (scope)",
            "CREATE TABLE match_reports (user_id BIGINT NOT NULL, scope BIGINT NOT NULL, kind TEXT "
            "NOT NULL,"
            " score BIGINT NOT NULL, at BIGINT NOT NULL)",
            "CREATE TABLE monthly_points (user_id BIGINT NOT NULL, month TEXT NOT NULL, points "
            "BIGINT NOT NULL,"
            " PRIMARY KEY (user_id, month))",
            "CREATE INDEX monthly_points_month ON monthly_points (month, points)",
            "CREATE TABLE presence (user_id BIGINT PRIMARY KEY, last_seen BIGINT NOT NULL)",
            "CREATE INDEX presence_seen ON presence (last_seen)",
        },
        {
            // The matches the server saw itself: a solo match from its start report, an online
            // match from the moment its two players sit in their room. started_at stays 0 until
            // the match is dealt (its start counts then), ended_at until its result is decided.
            // The ack_ columns mark the device reports already answered for it.
            "CREATE TABLE matches (id TEXT PRIMARY KEY, kind TEXT NOT NULL, scope BIGINT NOT NULL,"
            " game_type BIGINT NOT NULL, seed BIGINT NOT NULL, user_a BIGINT NOT NULL,"
            " user_b BIGINT NOT NULL, created_at BIGINT NOT NULL, started_at BIGINT NOT NULL,"
            " ended_at BIGINT NOT NULL, winner BIGINT NOT NULL, points BIGINT NOT NULL,"
            " ack_start_a BIGINT NOT NULL, ack_start_b BIGINT NOT NULL, ack_win BIGINT NOT NULL)",
            "CREATE INDEX matches_user_a ON matches (user_a, created_at)",
            "CREATE INDEX matches_user_b ON matches (user_b, created_at)",
        },
    };
    return all;
}

}  // namespace

// Each step commits on its own, so a failure leaves the database at the last finished step and the
// next call goes on from there.
void migrateSchema(soci::session& sql, bool sqlite) {
    sql << "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)";
    long long version = 0;
    soci::indicator ind = soci::i_ok;
    // MAX over an empty table still returns one row, holding NULL. The indicator catches that;
    // without one SOCI throws on the null.
    sql << "SELECT MAX(version) FROM schema_version", soci::into(version, ind);
    if (ind != soci::i_ok)
        version = 0;
    // Version n means that steps 0 to n - 1 are in place, so n is also the index of the next one.
    // A fresh database starts at 0, runs steps()[0] and records 1; at version 1 the loop has
    // nothing to do.
    for (std::size_t i = static_cast<std::size_t>(version); i < steps().size(); ++i) {
        sql << (sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
        try {
            for (const auto& statement : steps()[i])
                sql << statement;
            const long long next = static_cast<long long>(i + 1);
            // The row commits together with the step's tables, so the recorded version matches
            // what exists. Steps add rows and never update one, hence the MAX above.
            sql << "INSERT INTO schema_version (version) VALUES (:v)", soci::use(next);
            sql << "COMMIT";
        } catch (...) {
            // Ends the transaction before the error travels on, so the session is not left inside
            // it.
            sql << "ROLLBACK";
            throw;
        }
    }
}

}  // namespace server
