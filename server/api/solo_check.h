// The check of a solo win report: the rounds the device says its user picked, replayed on the
// match's seed, must win the match, and the match must have lasted as long as its rounds take.
#pragma once

#include "game/core/MatchCore.h"
#include "server/api/api_context.h"

#include <string>

namespace server {

struct SoloVerdict {
    bool won = false;
    std::string reason;  // why not, in words a report's refusal can carry
    int status = 409;    // 422 for a malformed report, 409 for one the match does not bear out
};

// A catalogue card as the rules read it: its id and its six figures in attribute order.
game::CardRecord cardRecordOf(const Card& card);

SoloVerdict checkSoloWin(ApiContext& api, const MatchRecord& match, const Form& form,
                         std::int64_t now);

}  // namespace server
