// The room and chat services' ledger on the store: the directory's names, the match rules from
// the catalogue and the global settings, and the refereed matches' starts and results.
#pragma once

#include "server/api/api_context.h"
#include "server/rooms/match_ledger.h"

#include <memory>

namespace server {

std::shared_ptr<rooms::MatchLedger> makeStoreLedger(ApiContext& api);

}  // namespace server
