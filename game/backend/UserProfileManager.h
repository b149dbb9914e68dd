// UserProfileManager: the signed-in employee read back from the store, shown on the profile
// screen, and the identity accessors the rest of the game uses.
#pragma once

#include <optional>
#include <string>

#include "engine/ui.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/backend/UserRecords.h"

namespace game {

class UserProfileManager : public ExtendedBehavior {
  public:
    static UserProfileManager* ins;

    engine::Ref<engine::Text> userName;
    engine::Ref<engine::Text> emp_code;
    engine::Ref<engine::Text> organisation;
    engine::Ref<engine::Text> jobRole;
    engine::Ref<engine::Image> profileImage;

    std::optional<LogData> userDetail;  // absent in guest mode

    const std::optional<LogData>& GetUserDetail() const { return userDetail; }
    // The record's id as decimal text; empty without a record.
    std::string GetUserId() const;
    // "<organisation>\n <b><first name> <initial>", or "Player" once guest mode was accepted (or
    // without a record).
    std::string GetUserName() const;
    std::string GetUserNameSimple() const;
    std::string GetDealerId() const;
    std::string GetOrganization() const;

    void on_create() override;
    void on_destroy() override;
};

// The screen name trimmed, with every run of white space made one blank.
std::string CleanName(const std::string& screenName);
std::string Trim(const std::string& text);

}  // namespace game
