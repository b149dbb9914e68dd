// The registry of WebSocket paths and their plain and TLS handlers.
#include "server/http/upgrade_registry.h"

namespace server {

void UpgradeRegistry::addUpgrade(std::string path, PlainHandler plain, TlsHandler tls) {
    std::lock_guard lock(mutex_);
    entries_[std::move(path)] = Entry{std::move(plain), std::move(tls)};
}

bool UpgradeRegistry::find(const std::string& path, Entry& out) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end())
        return false;
    out = it->second;
    return true;
}

}  // namespace server
