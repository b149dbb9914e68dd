// The default, empty seams of a match.
#include "game/model/MatchSeams.h"

namespace game {

MatchRoom* MatchSeams::room = nullptr;
MatchMessenger* MatchSeams::messenger = nullptr;
std::function<void()> MatchSeams::MatchStart;
std::function<void()> MatchSeams::MatchWin;
std::function<void(MatchSeams::SoloStarted)> MatchSeams::SoloMatchStart;
std::function<MatchReport()> MatchSeams::CurrentMatch;
std::function<std::string()> MatchSeams::GetUserName;
std::function<std::string()> MatchSeams::GetUserNameSimple;
std::function<void(const std::string&, const std::string&)> MatchSeams::SendInvitation;
std::function<void(GAME)> MatchSeams::SetInviteScope;
std::function<void(const std::string&)> MatchSeams::SetBrandName;

// A hook that is not set and one that returns an empty name both end in "Player".
std::string MatchSeams::UserName() {
    std::string name = GetUserName ? GetUserName() : std::string();
    return name.empty() ? "Player" : name;
}

std::string MatchSeams::UserNameSimple() {
    std::string name = GetUserNameSimple ? GetUserNameSimple() : std::string();
    return name.empty() ? "Player" : name;
}

void MatchSeams::Reset() {
    room = nullptr;
    messenger = nullptr;
    MatchStart = nullptr;
    MatchWin = nullptr;
    SoloMatchStart = nullptr;
    CurrentMatch = nullptr;
    GetUserName = nullptr;
    GetUserNameSimple = nullptr;
    SendInvitation = nullptr;
    SetInviteScope = nullptr;
    SetBrandName = nullptr;
}

}  // namespace game
