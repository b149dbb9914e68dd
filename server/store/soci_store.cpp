// The store on SOCI: a pool of sessions, parameterised statements, one transaction per write.
#include "server/store/soci_store.h"

#include "server/store/schema.h"

#include <soci/connection-pool.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace server {

// Keeps cards, users, match counters, monthly points and presence in SQLite or PostgreSQL through
// a fixed pool of sessions. The constructor opens each session and then migrates the schema over
// one of them, so later calls find their tables. Each operation holds one Lease while it runs and
// passes that session to the helpers. Writes of several statements add a WriteTransaction,
// declared after the Lease so that a rollback runs while the session is still held. Reads bind
// local variables once, and each fetch overwrites them before they are copied into the result.
struct SociStore::Impl {
    Backend backend;
    // Kept beside the pool so that the constructor can open the sessions by index.
    std::size_t size;
    soci::connection_pool pool;

    // The pool's sessions start out closed; each has to be opened before a Lease hands it out.
    Impl(Backend b, std::size_t n) : backend(b), size(n), pool(n) {}
    [[nodiscard]] bool sqlite() const { return backend == Backend::Sqlite; }
};

namespace {

// A write transaction. SQLite takes its write lock at BEGIN IMMEDIATE, so two writers wait on the
// busy time-out instead of failing halfway with SQLITE_BUSY; the destructor rolls back whatever
// was not committed.
class WriteTransaction {
  public:
    // The session must outlive this object and must not be inside a transaction already, since
    // BEGIN does not nest.
    WriteTransaction(soci::session& sql, bool sqlite) : sql_(sql) {
        sql_ << (sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~WriteTransaction() {
        if (done_)
            return;
        // An exception leaving a destructor would end the program, so a failing ROLLBACK is
        // swallowed.
        try {
            sql_ << "ROLLBACK";
        } catch (...) {
            // The connection is gone; the server rolled back already.
        }
    }
    // A copy would send a second ROLLBACK or COMMIT for the same transaction.
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit() {
        sql_ << "COMMIT";
        // Set only once COMMIT has succeeded: if it throws, the destructor still rolls back.
        done_ = true;
    }

  private:
    soci::session& sql_;
    bool done_ = false;
};

// A session of the pool, reconnected first when its connection was lost (a PostgreSQL restart or
// fail-over): the request that finds the connection broken fails, the next one works again.
struct Lease {
    soci::session sql;
    // Waits until a session is free and gives it back on destruction. Code that holds a Lease must
    // not take a second one: with a pool of one session it would wait for itself. That is why the
    // helpers below take a session.
    explicit Lease(soci::connection_pool& pool) : sql(pool) {
        if (sql.is_connected())
            return;
        try {
            sql.reconnect();
        } catch (const soci::soci_error&) {
            // Still down: the statement that follows fails with the cause.
        }
    }
};

// Runs on the caller's session and returns the brands in sorted order, or an empty list when the
// user has none.
std::vector<std::string> brandsOf(soci::session& sql, long long userId) {
    std::vector<std::string> out;
    std::string brand;
    soci::statement st =
        (sql.prepare << "SELECT brand FROM user_brands WHERE user_id = :u ORDER BY brand",
         soci::use(userId, "u"), soci::into(brand));
    st.execute();
    while (st.fetch())
        out.push_back(brand);
    return out;
}

// The columns of users in the order that readUser expects them after a statement's fetch.
constexpr const char* userColumns =
    "u.id, u.emp_code, u.player_name, u.organization_name, u.job_role, u.dealer_code,"
    " u.created_at, u.updated_at";

// Landing place for one row of userColumns. SOCI keeps references to these fields, so the object
// must stay alive and in place while its statement fetches.
struct UserRow {
    long long id = 0, createdAt = 0, updatedAt = 0;
    std::string empCode, playerName, organizationName, jobRole, dealerCode;

    // Columns are matched by position, so this order has to follow userColumns exactly. A query
    // that selects more columns binds them after this call, as monthPoints does.
    void bind(soci::statement& st) {
        st.exchange(soci::into(id));
        st.exchange(soci::into(empCode));
        st.exchange(soci::into(playerName));
        st.exchange(soci::into(organizationName));
        st.exchange(soci::into(jobRole));
        st.exchange(soci::into(dealerCode));
        st.exchange(soci::into(createdAt));
        st.exchange(soci::into(updatedAt));
    }
    // Leaves brands empty, as they live in another table; findUser and readUsers fill them in
    // afterwards.
    [[nodiscard]] User toUser() const {
        User u;
        u.id = id;
        u.empCode = empCode;
        u.playerName = playerName;
        u.organizationName = organizationName;
        u.jobRole = jobRole;
        u.dealerCode = dealerCode;
        u.createdAt = createdAt;
        u.updatedAt = updatedAt;
        return u;
    }
};

// Users and their brands by two queries, each with the parameter :since when it is given.
std::vector<User> readUsers(soci::session& sql, const std::string& userQuery,
                            const std::string& brandQuery, std::optional<std::int64_t> since) {
    // A named variable, because the bound parameter refers to it until the statement has run.
    long long from = since.value_or(0);
    std::vector<User> out;
    {
        UserRow row;
        soci::statement st(sql);
        // The statement is built by hand because its parameters depend on since. Values are
        // registered first, then the text is prepared, and define_and_bind ties the two together.
        st.alloc();
        row.bind(st);
        if (since)
            st.exchange(soci::use(from, "since"));
        st.prepare(userQuery);
        st.define_and_bind();
        // Called without asking for data, so the first fetch delivers the first row. Had execute
        // already loaded it, the loop would skip that row.
        st.execute();
        while (st.fetch())
            out.push_back(row.toUser());
    }
    // Groups the brand rows by user, which saves a query per user. Rows (7, a), (9, b), (7, c)
    // give 7 the list a, c and 9 the list b, in the order of the query.
    std::map<long long, std::vector<std::string>> brands;
    long long user = 0;
    std::string brand;
    soci::statement st(sql);
    st.alloc();
    st.exchange(soci::into(user));
    st.exchange(soci::into(brand));
    if (since)
        st.exchange(soci::use(from, "since"));
    st.prepare(brandQuery);
    st.define_and_bind();
    st.execute();
    while (st.fetch())
        brands[user].push_back(brand);
    // A user without brand rows gets an empty list from operator[], and brands of users outside
    // the first result are dropped.
    for (auto& u : out)
        u.brands = brands[u.id];
    return out;
}

// The counters of one user in one scope, read inside the transaction that changed them.
CounterRow readCounter(soci::session& sql, long long userId, long long scope) {
    // Both callers insert or update this row just before, so it exists and the read sees their
    // change. The columns are NOT NULL, so no indicators are needed.
    CounterRow row;
    long long played = 0, won = 0, created = 0, updated = 0;
    sql << "SELECT played, won, created_at, updated_at FROM counters WHERE user_id = :u AND "
           "scope = :s",
        soci::use(userId, "u"), soci::use(scope, "s"), soci::into(played), soci::into(won),
        soci::into(created), soci::into(updated);
    row.userId = userId;
    row.scope = static_cast<int>(scope);
    row.played = played;
    row.won = won;
    row.createdAt = created;
    row.updatedAt = updated;
    return row;
}

}  // namespace

// A count of 0 or less still gives one session. The maximum is taken before the cast, since a
// negative number would turn into a huge size.
SociStore::SociStore(Backend backend, const std::string& connection, int connections)
    : impl_(std::make_unique<Impl>(backend, static_cast<std::size_t>(std::max(1, connections)))) {
    try {
        for (std::size_t i = 0; i < impl_->size; ++i) {
            // Reaches the session by index without leasing it, which works here because nothing
            // else uses the pool yet.
            soci::session& sql = impl_->pool.at(i);
            if (impl_->sqlite()) {
                // The quotes let the path contain spaces. The timeout is in seconds and sets how
                // long a session waits for another's lock.
                sql.open(soci::sqlite3, "db=\"" + connection + "\" timeout=10");
                std::string mode;
                sql << "PRAGMA journal_mode=WAL", soci::into(mode);
                // FULL syncs the log at every commit: a reply is sent only after its report is on
                // disk.
                sql << "PRAGMA synchronous=FULL";
            } else {
                sql.open(soci::postgresql, connection);
            }
        }
        // One session is enough for the migration, since the tables are shared by all. The Lease
        // ends with this block and returns it.
        Lease lease(impl_->pool);
        soci::session& sql = lease.sql;
        migrateSchema(sql, impl_->sqlite());
    } catch (const soci::soci_error& e) {
        // Adds which back end failed to SOCI's own message.
        throw std::runtime_error(std::string("cannot open the ") +
                                 (impl_->sqlite() ? "SQLite" : "PostgreSQL") +
                                 " store: " + e.get_error_message());
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SociStore::~SociStore() = default;

std::string SociStore::backendName() const {
    return impl_->sqlite() ? "sqlite" : "postgresql";
}

bool SociStore::seedIfEmpty(const std::vector<Card>& cards, const GameSettingList& settings,
                            std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long count = 0;
    // Counted inside the write transaction: on SQLite the lock is already held, so no other writer
    // can add cards between the count and the inserts.
    sql << "SELECT COUNT(*) FROM cards", soci::into(count);
    // Leaving here lets the destructor of tx end the transaction, which has changed nothing.
    if (count > 0)
        return false;
    long long created = now;
    for (const auto& card : cards) {
        long long id = card.id, range = card.maximumRange, power = card.power, status = card.status;
        double price = card.startPrice, charge = card.chargingTime, battery = card.batteryCapacity,
               boot = card.bootCapacity;
        sql << "INSERT INTO cards (id, name, model, brand, image, logo, start_price, "
               "maximum_range, charging_time,"
               " battery_capacity, power, boot_capacity, status, created_at, updated_at) VALUES "
               "(:id, :name, :model,"
               " :brand, :image, :logo, :price, :range, :charge, :battery, :power, :boot, :status, "
               ":created, :updated)",
            soci::use(id, "id"), soci::use(card.name, "name"), soci::use(card.model, "model"),
            soci::use(card.brand, "brand"), soci::use(card.image, "image"),
            soci::use(card.logo, "logo"), soci::use(price, "price"), soci::use(range, "range"),
            soci::use(charge, "charge"), soci::use(battery, "battery"), soci::use(power, "power"),
            soci::use(boot, "boot"), soci::use(status, "status"), soci::use(created, "created"),
            soci::use(created, "updated");
    }
    // Settings may exist even though there are no cards; clearing them keeps the inserts from
    // colliding on the primary key. A name that occurs twice in settings still violates that key
    // and undoes the whole seed.
    sql << "DELETE FROM game_settings";
    for (const auto& [name, value] : settings) {
        sql << "INSERT INTO game_settings (name, value) VALUES (:n, :v)", soci::use(name, "n"),
            soci::use(value, "v");
    }
    // With an empty cards list the settings are stored all the same and the result is true, but
    // the next call finds no cards and seeds again.
    tx.commit();
    return true;
}

std::vector<Card> SociStore::activeCards() {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    std::vector<Card> out;
    // One buffer for all rows: text and floating-point columns land in it directly, integers go
    // through the locals below and are copied after each fetch. push_back then stores a copy.
    Card c;
    long long id = 0, range = 0, power = 0, status = 0, created = 0, updated = 0;
    soci::statement st =
        (sql.prepare
             << "SELECT id, name, model, brand, image, logo, start_price, maximum_range, "
                "charging_time,"
                " battery_capacity, power, boot_capacity, status, created_at, updated_at FROM cards"
                " WHERE status = 1 ORDER BY id",
         soci::into(id), soci::into(c.name), soci::into(c.model), soci::into(c.brand),
         soci::into(c.image), soci::into(c.logo), soci::into(c.startPrice), soci::into(range),
         soci::into(c.chargingTime), soci::into(c.batteryCapacity), soci::into(power),
         soci::into(c.bootCapacity), soci::into(status), soci::into(created), soci::into(updated));
    st.execute();
    while (st.fetch()) {
        c.id = id;
        c.maximumRange = range;
        c.power = power;
        c.status = status;
        c.createdAt = created;
        c.updatedAt = updated;
        out.push_back(c);
    }
    return out;
}

GameSettingList SociStore::gameSettings() {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    GameSettingList out;
    std::string name, value;
    soci::statement st = (sql.prepare << "SELECT name, value FROM game_settings ORDER BY name",
                          soci::into(name), soci::into(value));
    st.execute();
    while (st.fetch())
        out.emplace_back(name, value);
    return out;
}

// The times come from now; createdAt and updatedAt of the user passed in are ignored.
void SociStore::saveUser(const User& user, std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long id = user.id, at = now;
    // The update part leaves created_at alone: a user saved at 100 and again at 200 has created_at
    // 100 and updated_at 200. Values needed in both parts are bound twice, under names such as
    // :emp and :emp2.
    sql << "INSERT INTO users (id, emp_code, player_name, organization_name, job_role, "
           "dealer_code, created_at,"
           " updated_at) VALUES (:id, :emp, :name, :org, :job, :dealer, :at, :at2) ON CONFLICT "
           "(id) DO UPDATE SET"
           " emp_code = :emp2, player_name = :name2, organization_name = :org2, job_role = :job2,"
           " dealer_code = :dealer2, updated_at = :at3",
        soci::use(id, "id"), soci::use(user.empCode, "emp"), soci::use(user.playerName, "name"),
        soci::use(user.organizationName, "org"), soci::use(user.jobRole, "job"),
        soci::use(user.dealerCode, "dealer"), soci::use(at, "at"), soci::use(at, "at2"),
        soci::use(user.empCode, "emp2"), soci::use(user.playerName, "name2"),
        soci::use(user.organizationName, "org2"), soci::use(user.jobRole, "job2"),
        soci::use(user.dealerCode, "dealer2"), soci::use(at, "at3");
    // The stored brands are replaced, not merged, so one that the user no longer has disappears.
    // Sharing the transaction keeps other sessions from seeing the user without brands in between.
    sql << "DELETE FROM user_brands WHERE user_id = :id", soci::use(id, "id");
    std::vector<std::string> brands = user.brands;
    // unique drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b. A repeated
    // brand would break the primary key (user_id, brand) and fail the save.
    std::sort(brands.begin(), brands.end());
    brands.erase(std::unique(brands.begin(), brands.end()), brands.end());
    for (const auto& brand : brands) {
        sql << "INSERT INTO user_brands (user_id, brand) VALUES (:id, :b)", soci::use(id, "id"),
            soci::use(brand, "b");
    }
    tx.commit();
}

std::optional<User> SociStore::findUser(std::int64_t id) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long key = id;
    UserRow row;
    soci::statement st(sql);
    st.alloc();
    row.bind(st);
    st.exchange(soci::use(key, "id"));
    st.prepare(std::string("SELECT ") + userColumns + " FROM users u WHERE u.id = :id");
    st.define_and_bind();
    st.execute();
    // The id is the primary key, so one fetch settles it: a row or no such user.
    if (!st.fetch())
        return std::nullopt;
    User user = row.toUser();
    user.brands = brandsOf(sql, key);
    return user;
}

CounterRow SociStore::recordStart(std::int64_t userId, int scope, std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long user = userId, s = scope, at = now, zero = 0;
    // The log gets a row per start; its score column is NOT NULL, so a start carries 0.
    sql << "INSERT INTO match_reports (user_id, scope, kind, score, at) VALUES (:u, :s, 'start', "
           ":z, :at)",
        soci::use(user, "u"), soci::use(s, "s"), soci::use(zero, "z"), soci::use(at, "at");
    // The first start in a scope creates the row with played 1 and open_starts 1; later ones raise
    // both by one. The win statement in recordWin relies on the two moving together.
    sql << "INSERT INTO counters (user_id, scope, played, won, open_starts, created_at, updated_at)"
           " VALUES (:u, :s, 1, 0, 1, :at, :at2) ON CONFLICT (user_id, scope) DO UPDATE SET"
           " played = counters.played + 1, open_starts = counters.open_starts + 1, updated_at = "
           ":at3",
        soci::use(user, "u"), soci::use(s, "s"), soci::use(at, "at"), soci::use(at, "at2"),
        soci::use(at, "at3");
    // Read before the commit, while the changed row is still locked, so the result is the state
    // this call produced and not a later one.
    CounterRow row = readCounter(sql, user, s);
    tx.commit();
    return row;
}

CounterRow SociStore::recordWin(std::int64_t userId, int scope, int score, const std::string& month,
                                std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long user = userId, s = scope, at = now, points = score;
    sql << "INSERT INTO match_reports (user_id, scope, kind, score, at) VALUES (:u, :s, 'win', :p, "
           ":at)",
        soci::use(user, "u"), soci::use(s, "s"), soci::use(points, "p"), soci::use(at, "at");
    // Together with recordStart this keeps played = won + open_starts. From played 3, won 2, open
    // 1 a win gives 3, 3, 0, and another win without a start gives 4, 4, 0. The right-hand sides
    // all read the old row, so both CASE expressions see the same open_starts.
    sql << "INSERT INTO counters (user_id, scope, played, won, open_starts, created_at, updated_at)"
           " VALUES (:u, :s, 1, 1, 0, :at, :at2) ON CONFLICT (user_id, scope) DO UPDATE SET"
           " won = counters.won + 1,"
           " played = counters.played + CASE WHEN counters.open_starts > 0 THEN 0 ELSE 1 END,"
           " open_starts = CASE WHEN counters.open_starts > 0 THEN counters.open_starts - 1 ELSE 0 "
           "END,"
           " updated_at = :at3",
        soci::use(user, "u"), soci::use(s, "s"), soci::use(at, "at"), soci::use(at, "at2"),
        soci::use(at, "at3");
    // A win with a score of 0 or less still counts and is logged, but makes no monthly row.
    if (points > 0) {
        sql << "INSERT INTO monthly_points (user_id, month, points) VALUES (:u, :m, :p)"
               " ON CONFLICT (user_id, month) DO UPDATE SET points = monthly_points.points + :p2",
            soci::use(user, "u"), soci::use(month, "m"), soci::use(points, "p"),
            soci::use(points, "p2");
    }
    CounterRow row = readCounter(sql, user, s);
    tx.commit();
    return row;
}

std::vector<CounterRow> SociStore::allCounters() {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    std::vector<CounterRow> out;
    long long user = 0, scope = 0, played = 0, won = 0, created = 0, updated = 0;
    soci::statement st = (sql.prepare << "SELECT user_id, scope, played, won, created_at, "
                                         "updated_at FROM counters",
                          soci::into(user), soci::into(scope), soci::into(played), soci::into(won),
                          soci::into(created), soci::into(updated));
    st.execute();
    // Filled by position, so the order must follow the fields of CounterRow. The cast loses
    // nothing for rows written here, as their scope came from an int.
    while (st.fetch())
        out.push_back({user, static_cast<int>(scope), played, won, created, updated});
    return out;
}

std::vector<User> SociStore::allUsers() {
    Lease lease(impl_->pool);
    return readUsers(lease.sql,
                     std::string("SELECT ") + userColumns + " FROM users u ORDER BY u.id",
                     "SELECT user_id, brand FROM user_brands ORDER BY brand", std::nullopt);
}

std::vector<LeaderRow> SociStore::leaderboard(int scope, LeaderFilter filter,
                                              std::int64_t requesterId) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long s = scope, requester = requesterId;
    std::string query =
        "SELECT c.user_id, u.player_name, c.played, c.won, c.created_at, c.updated_at FROM "
        "counters c"
        " JOIN users u ON u.id = c.user_id WHERE c.scope = :s";
    // Empty dealer codes are excluded, or all users without one would count as colleagues. For an
    // unknown requester the subquery gives NULL, which matches nobody.
    if (filter == LeaderFilter::SameDealership) {
        query +=
            " AND u.dealer_code <> '' AND u.dealer_code = (SELECT r.dealer_code FROM users r WHERE "
            "r.id = :r)";
    } else if (filter == LeaderFilter::SharedBrand) {
        // EXISTS lists a user once however many brands are shared; a plain join would repeat the
        // user for each of them.
        query +=
            " AND EXISTS (SELECT 1 FROM user_brands b JOIN user_brands rb ON rb.brand = b.brand"
            " WHERE b.user_id = c.user_id AND rb.user_id = :r)";
    }
    // Without the cast 1 / 2 would be 0 in integer division. The divisor is at least 1, because
    // counter rows start with played 1 and only grow. At equal ratios more wins come first, so 2
    // of 4 ranks above 1 of 2, and then the lower id.
    query += " ORDER BY CAST(c.won AS DOUBLE PRECISION) / c.played DESC, c.won DESC, c.user_id ASC";

    std::vector<LeaderRow> out;
    LeaderRow row;
    long long user = 0, played = 0, won = 0, created = 0, updated = 0;
    soci::statement st(sql);
    st.alloc();
    st.exchange(soci::into(user));
    st.exchange(soci::into(row.playerName));
    st.exchange(soci::into(played));
    st.exchange(soci::into(won));
    st.exchange(soci::into(created));
    st.exchange(soci::into(updated));
    st.exchange(soci::use(s, "s"));
    // Only the two narrower filters put :r into the query.
    if (filter != LeaderFilter::Everyone)
        st.exchange(soci::use(requester, "r"));
    st.prepare(query);
    st.define_and_bind();
    st.execute();
    while (st.fetch()) {
        row.userId = user;
        row.played = played;
        row.won = won;
        row.createdAt = created;
        row.updatedAt = updated;
        out.push_back(row);
    }
    return out;
}

std::vector<PointsRow> SociStore::monthPoints(const std::string& month) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    std::vector<PointsRow> out;
    UserRow row;
    long long points = 0;
    soci::statement st(sql);
    st.alloc();
    row.bind(st);
    // Follows the eight user columns, just as m.points follows them in the query.
    st.exchange(soci::into(points));
    st.exchange(soci::use(month, "m"));
    // The month is compared as text, so it must have the form that recordWin was given. Points of
    // a user with no row in users are left out by the join.
    st.prepare(std::string("SELECT ") + userColumns +
               ", m.points FROM monthly_points m JOIN users u ON u.id = m.user_id"
               " WHERE m.month = :m AND m.points > 0 ORDER BY m.points DESC, u.id ASC");
    st.define_and_bind();
    st.execute();
    while (st.fetch())
        out.push_back({row.toUser(), points});
    return out;
}

void SociStore::touchPresence(std::int64_t userId, std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long user = userId, at = now;
    // A single statement commits by itself, so no WriteTransaction is needed.
    sql << "INSERT INTO presence (user_id, last_seen) VALUES (:u, :at) ON CONFLICT (user_id) DO "
           "UPDATE SET"
           " last_seen = :at2",
        soci::use(user, "u"), soci::use(at, "at"), soci::use(at, "at2");
}

std::vector<User> SociStore::seenSince(std::int64_t since) {
    Lease lease(impl_->pool);
    // Both queries apply the same :since limit, so brands are read only for users who can be in
    // the result.
    return readUsers(
        lease.sql,
        std::string("SELECT ") + userColumns +
            " FROM presence p JOIN users u ON u.id = p.user_id WHERE p.last_seen >= :since "
            "ORDER BY u.id",
        "SELECT b.user_id, b.brand FROM user_brands b JOIN presence p"
        " ON p.user_id = b.user_id WHERE p.last_seen >= :since ORDER BY b.brand",
        since);
}

namespace {

// The columns of a match, in the order MatchRow binds them.
const char* const matchColumns =
    "id, kind, scope, game_type, seed, user_a, user_b, created_at, started_at, ended_at, winner,"
    " points, ack_start_a, ack_start_b, ack_win";

struct MatchRow {
    std::string id, kind;
    long long scope = 0, gameType = 0, seed = 0, userA = 0, userB = 0, created = 0, started = 0,
              ended = 0, winner = 0, points = 0, ackA = 0, ackB = 0, ackWin = 0;
    void bind(soci::statement& st) {
        st.exchange(soci::into(id));
        st.exchange(soci::into(kind));
        for (long long* v : {&scope, &gameType, &seed, &userA, &userB, &created, &started, &ended,
                             &winner, &points, &ackA, &ackB, &ackWin})
            st.exchange(soci::into(*v));
    }
    MatchRecord toRecord() const {
        MatchRecord m;
        m.id = id;
        m.kind = kind;
        m.scope = static_cast<int>(scope);
        m.gameType = static_cast<int>(gameType);
        m.seed = seed;
        m.userA = userA;
        m.userB = userB;
        m.createdAt = created;
        m.startedAt = started;
        m.endedAt = ended;
        m.winner = winner;
        m.points = points;
        m.ackStartA = ackA != 0;
        m.ackStartB = ackB != 0;
        m.ackWin = ackWin != 0;
        return m;
    }
};

std::optional<MatchRecord> readMatch(soci::session& sql, const std::string& id) {
    MatchRow row;
    soci::statement st(sql);
    st.alloc();
    row.bind(st);
    st.exchange(soci::use(id, "id"));
    st.prepare(std::string("SELECT ") + matchColumns + " FROM matches WHERE id = :id");
    st.define_and_bind();
    st.execute();
    if (!st.fetch())
        return std::nullopt;
    return row.toRecord();
}

// One more played (and, with won, one more won) in a scope, leaving the waiting starts of the
// device reports as they are.
void countMatch(soci::session& sql, long long user, long long scope, long long played,
                long long won, long long at) {
    sql << "INSERT INTO counters (user_id, scope, played, won, open_starts, created_at, updated_at)"
           " VALUES (:u, :s, :p, :w, 0, :at, :at2) ON CONFLICT (user_id, scope) DO UPDATE SET"
           " played = counters.played + :p2, won = counters.won + :w2, updated_at = :at3",
        soci::use(user, "u"), soci::use(scope, "s"), soci::use(played, "p"), soci::use(won, "w"),
        soci::use(at, "at"), soci::use(at, "at2"), soci::use(played, "p2"), soci::use(won, "w2"),
        soci::use(at, "at3");
}

}  // namespace

void SociStore::createMatch(const MatchRecord& m) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long scope = m.scope, type = m.gameType, seed = m.seed, a = m.userA, b = m.userB,
              at = m.createdAt, zero = 0;
    sql << "INSERT INTO matches (id, kind, scope, game_type, seed, user_a, user_b, created_at,"
           " started_at, ended_at, winner, points, ack_start_a, ack_start_b, ack_win) VALUES"
           " (:id, :kind, :scope, :type, :seed, :a, :b, :at, :z1, :z2, :z3, :z4, :z5, :z6, :z7)",
        soci::use(m.id, "id"), soci::use(m.kind, "kind"), soci::use(scope, "scope"),
        soci::use(type, "type"), soci::use(seed, "seed"), soci::use(a, "a"), soci::use(b, "b"),
        soci::use(at, "at"), soci::use(zero, "z1"), soci::use(zero, "z2"), soci::use(zero, "z3"),
        soci::use(zero, "z4"), soci::use(zero, "z5"), soci::use(zero, "z6"), soci::use(zero, "z7");
}

std::optional<std::vector<CounterRow>> SociStore::beginMatch(const std::string& id, int scope,
                                                             int gameType, std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long s = scope, type = gameType, at = now, zero = 0;
    soci::statement st =
        (sql.prepare << "UPDATE matches SET scope = :s, game_type = :t, started_at = :at"
                        " WHERE id = :id AND started_at = :z",
         soci::use(s, "s"), soci::use(type, "t"), soci::use(at, "at"), soci::use(id, "id"),
         soci::use(zero, "z"));
    st.execute(true);
    if (st.get_affected_rows() != 1)
        return std::nullopt;
    const auto match = readMatch(sql, id);
    std::vector<CounterRow> rows;
    for (long long user : {match->userA, match->userB}) {
        if (user == 0)
            continue;
        countMatch(sql, user, s, 1, 0, at);
        rows.push_back(readCounter(sql, user, s));
    }
    tx.commit();
    return rows;
}

std::optional<std::vector<CounterRow>> SociStore::endMatch(const std::string& id,
                                                           std::int64_t winner, int points,
                                                           const std::string& month,
                                                           std::int64_t now) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    WriteTransaction tx(sql, impl_->sqlite());
    long long who = winner, p = points, at = now, zero = 0;
    soci::statement st =
        (sql.prepare << "UPDATE matches SET ended_at = :at, winner = :w, points ="
                        " :p WHERE id = :id AND started_at > :z1 AND ended_at = :z2",
         soci::use(at, "at"), soci::use(who, "w"), soci::use(p, "p"), soci::use(id, "id"),
         soci::use(zero, "z1"), soci::use(zero, "z2"));
    st.execute(true);
    if (st.get_affected_rows() != 1)
        return std::nullopt;
    const auto match = readMatch(sql, id);
    std::vector<CounterRow> rows;
    if (who != 0 && (who == match->userA || who == match->userB)) {
        long long scope = match->scope;
        countMatch(sql, who, scope, 0, 1, at);
        if (p > 0) {
            sql << "INSERT INTO monthly_points (user_id, month, points) VALUES (:u, :m, :p)"
                   " ON CONFLICT (user_id, month) DO UPDATE SET points = monthly_points.points + "
                   ":p2",
                soci::use(who, "u"), soci::use(month, "m"), soci::use(p, "p"), soci::use(p, "p2");
        }
        rows.push_back(readCounter(sql, who, scope));
    }
    tx.commit();
    return rows;
}

std::optional<MatchRecord> SociStore::findMatch(const std::string& id) {
    Lease lease(impl_->pool);
    return readMatch(lease.sql, id);
}

std::vector<MatchRecord> SociStore::recentMatches(std::int64_t userId, const std::string& kind,
                                                  std::int64_t since) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long user = userId, from = since;
    MatchRow row;
    soci::statement st(sql);
    st.alloc();
    row.bind(st);
    st.exchange(soci::use(user, "u"));
    st.exchange(soci::use(user, "u2"));
    st.exchange(soci::use(kind, "k"));
    st.exchange(soci::use(from, "since"));
    st.prepare(std::string("SELECT ") + matchColumns +
               " FROM matches WHERE (user_a = :u OR user_b = :u2) AND kind = :k AND created_at >="
               " :since ORDER BY created_at DESC, id DESC");
    st.define_and_bind();
    st.execute();
    std::vector<MatchRecord> out;
    while (st.fetch())
        out.push_back(row.toRecord());
    return out;
}

bool SociStore::acknowledge(const std::string& id, std::int64_t userId, MatchReport report) {
    Lease lease(impl_->pool);
    soci::session& sql = lease.sql;
    long long user = userId, zero = 0;
    // Each statement names its column outright: no outside text reaches the SQL.
    if (report == MatchReport::Win) {
        soci::statement w =
            (sql.prepare << "UPDATE matches SET ack_win = 1 WHERE id = :id AND winner = :u AND"
                            " ack_win = :z",
             soci::use(id, "id"), soci::use(user, "u"), soci::use(zero, "z"));
        w.execute(true);
        return w.get_affected_rows() == 1;
    }
    soci::statement a = (sql.prepare << "UPDATE matches SET ack_start_a = 1 WHERE id = :id AND"
                                        " user_a = :u AND ack_start_a = :z",
                         soci::use(id, "id"), soci::use(user, "u"), soci::use(zero, "z"));
    a.execute(true);
    if (a.get_affected_rows() == 1)
        return true;
    soci::statement b = (sql.prepare << "UPDATE matches SET ack_start_b = 1 WHERE id = :id AND"
                                        " user_b = :u AND ack_start_b = :z",
                         soci::use(id, "id"), soci::use(user, "u"), soci::use(zero, "z"));
    b.execute(true);
    return b.get_affected_rows() == 1;
}

}  // namespace server
