// LISTEN on the store's change channel; the triggers that NOTIFY it are installed here, under an
// advisory lock so that nodes starting together do not race.
#include "server/cluster/change_feed.h"

#include "server/api/leaderboards.h"
#include "server/store/store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace server::cluster {

namespace {

constexpr const char* kChannel = "duelvane_changes";

// Each notice is "c user scope played won created updated" for counters or "u user" for a user
// or its brands; a notice is sent only when its transaction commits.
constexpr const char* kTriggers = R"sql(
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(727001);
CREATE OR REPLACE FUNCTION duelvane_counter_notice() RETURNS trigger AS $$
BEGIN
  PERFORM pg_notify('duelvane_changes', 'c ' || NEW.user_id || ' ' || NEW.scope || ' ' ||
    NEW.played || ' ' || NEW.won || ' ' || NEW.created_at || ' ' || NEW.updated_at);
  RETURN NULL;
END $$ LANGUAGE plpgsql;
CREATE OR REPLACE FUNCTION duelvane_user_notice() RETURNS trigger AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM pg_notify('duelvane_changes', 'u ' || OLD.user_id);
  ELSIF TG_TABLE_NAME = 'users' THEN
    PERFORM pg_notify('duelvane_changes', 'u ' || NEW.id);
  ELSE
    PERFORM pg_notify('duelvane_changes', 'u ' || NEW.user_id);
  END IF;
  RETURN NULL;
END $$ LANGUAGE plpgsql;
DROP TRIGGER IF EXISTS duelvane_counters_changed ON counters;
CREATE TRIGGER duelvane_counters_changed AFTER INSERT OR UPDATE ON counters
  FOR EACH ROW EXECUTE FUNCTION duelvane_counter_notice();
DROP TRIGGER IF EXISTS duelvane_users_changed ON users;
CREATE TRIGGER duelvane_users_changed AFTER INSERT OR UPDATE ON users
  FOR EACH ROW EXECUTE FUNCTION duelvane_user_notice();
DROP TRIGGER IF EXISTS duelvane_brands_changed ON user_brands;
CREATE TRIGGER duelvane_brands_changed AFTER INSERT OR UPDATE OR DELETE ON user_brands
  FOR EACH ROW EXECUTE FUNCTION duelvane_user_notice();
)sql";

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnFree>;

Conn connect(const std::string& conninfo) {
    Conn c(PQconnectdb(conninfo.c_str()));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return nullptr;
    return c;
}

bool execute(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const auto status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "duelvane-server: change feed: %s", PQerrorMessage(c));
    PQclear(r);
    return ok;
}

}  // namespace

ChangeFeed::ChangeFeed(const std::string& connection, Store& store, Leaderboards& boards)
    : store_(store), boards_(boards) {
    conninfo_ = connection.starts_with("postgresql://") || connection.starts_with("postgres://")
                    ? connection
                    : connection.substr(connection.find(':') + 1);
    Conn c = connect(conninfo_);
    // The connection text stays out of the message: it may hold a password.
    if (!c)
        throw std::runtime_error("the change feed cannot reach the PostgreSQL store");
    const std::string install = std::string("BEGIN;") + kTriggers + "COMMIT;";
    if (!execute(c.get(), install.c_str()))
        throw std::runtime_error("the change feed cannot install its triggers");
    listener_ = std::thread([this] { run(); });
}

ChangeFeed::~ChangeFeed() {
    stopping_ = true;
    if (listener_.joinable())
        listener_.join();
}

void ChangeFeed::apply(const std::string& payload) {
    std::istringstream in(payload);
    char kind = 0;
    in >> kind;
    if (kind == 'c') {
        CounterRow row;
        in >> row.userId >> row.scope >> row.played >> row.won >> row.createdAt >> row.updatedAt;
        if (in)
            boards_.counterChanged(row);
    } else if (kind == 'u') {
        std::int64_t id = 0;
        in >> id;
        if (!in)
            return;
        if (auto user = store_.findUser(id))
            boards_.userSaved(*user);
    }
}

void ChangeFeed::run() {
    bool first = true;
    while (!stopping_) {
        Conn c = connect(conninfo_);
        if (!c || !execute(c.get(), (std::string("LISTEN ") + kChannel).c_str())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        // Whatever was committed while no one listened is read from the store once.
        if (!first)
            boards_.reload();
        first = false;
        while (!stopping_) {
            pollfd p{PQsocket(c.get()), POLLIN, 0};
            const int ready = poll(&p, 1, 200);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            if (!PQconsumeInput(c.get()))
                break;
            while (PGnotify* n = PQnotifies(c.get())) {
                const std::string payload = n->extra;
                PQfreemem(n);
                try {
                    apply(payload);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "duelvane-server: change feed: %s\n", e.what());
                }
            }
        }
        if (!stopping_)
            std::fprintf(stderr, "duelvane-server: change feed lost its connection; again\n");
    }
}

}  // namespace server::cluster
