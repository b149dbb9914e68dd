// The request kinds of the backend pipeline. They differ only in the address their Call builds
// and in the method; nothing is done in their ResponseCallback and EndCallback.
#pragma once

#include "game/backend/Api_Call.h"

namespace game {

class QuietCall : public Api_Call {
  public:
    void ResponseCallback() override {}
    void EndCallback() override {}
};

// Form post with no form (an empty body) to the card list.
class GetAllCard : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post: "leader_board_type".
class GetLeaderboard : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post: "user_id".
class GetLeagueData : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post of a form without fields.
class GetArchiveData : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post: "user_id", "online_player_type", then "brand_name" or "uno_id".
class GetOnlinePlayer : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// GET of the operator's brand list: the only GET of the pipeline and its only request to the
// operator's API, so it never carries the game backend's token.
class GetBrandList : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
    bool CarriesToken() const override { return false; }
};
// Form post: "leader_board_type", "user_id".
class MatchStart : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post: "leader_board_type", "user_id", "score", "score".
class MatchWin : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
};
// Form post: "employee_id". Its reply (LoginData) carries the token.
class Login : public QuietCall {
  public:
    void Call(const std::optional<engine::WebForm>& form) override;
    bool CarriesToken() const override { return false; }
};

}  // namespace game
