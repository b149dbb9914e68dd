// The store's schema and its migrations (SOCI; included only by the store's own files).
#pragma once

#include <soci/soci.h>

namespace server {

// The schema version that migrateSchema brings a database to.
inline constexpr int currentSchemaVersion = 1;

// Brings a fresh or older database to the current schema, one transaction per step. The same
// statements serve SQLite and PostgreSQL.
void migrateSchema(soci::session& sql, bool sqlite);

}  // namespace server
