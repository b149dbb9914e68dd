// The display names built from the stored employee record, and the identifier of a launch URL.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/store.h"
#include "game/backend/OpenOtherApp.h"
#include "game/backend/UserProfileManager.h"
#include "game/model/ServerStatics.h"

namespace {

TEST(UserProfile, NamesFromTheStoredRecord) {
    struct Case {
        const char* screen;
        const char* organisation;
        const char* name;
        const char* simple;
    };
    const Case cases[] = {
        {"  John   Smith  ", "North Motors ", "North Motors\n <b>John S", "John"},
        {"Dr Jane Mary Doe", "Harbourside", "Harbourside\n <b>Jane M", "Jane"},
        {"Mara\tLindqvist", "A", "A\n <b>Mara L", "Mara"},
        // The initial is the whole letter, not the first byte of a two-byte letter.
        {"\u00c5sa \u00d6berg", "M\u00fcller Autohaus", "M\u00fcller Autohaus\n <b>\u00c5sa \u00d6",
         "\u00c5sa"},
    };
    for (const Case& c : cases) {
        engine::Engine eng;
        engine::set_store(engine::Store::in_memory());
        game::LogData record;
        record.id = 17;
        record.emp_code = "E17";
        record.user_profile.screen_name = c.screen;
        record.organization.title = c.organisation;
        record.Dealership.dealer.uno = "UNO-9";
        engine::store().set_text(game::ServerStatics::USER_DATA, engine::json::write(record));
        auto* pm = eng.create("Profile")->add<game::UserProfileManager>();
        EXPECT_EQ(pm->GetUserName(), c.name) << c.screen;
        EXPECT_EQ(pm->GetUserNameSimple(), c.simple) << c.screen;
        EXPECT_EQ(pm->GetUserId(), "17");
        EXPECT_EQ(pm->GetDealerId(), "UNO-9");
    }
    // No record (guest): no identifier, the name "Player".
    engine::Engine eng;
    engine::set_store(engine::Store::in_memory());
    auto* pm = eng.create("Profile")->add<game::UserProfileManager>();
    EXPECT_FALSE(pm->userDetail);
    EXPECT_EQ(pm->GetUserId(), "");
    EXPECT_EQ(pm->GetUserName(), "Player");
}

TEST(LaunchUrl, IdentifierIsTheSecondPieceAfterQuestionAndEqualsMarks) {
    EXPECT_EQ(game::EmployeeIdFromLaunchUrl("duelvane://open?id=42"), "42");
    EXPECT_EQ(game::EmployeeIdFromLaunchUrl("x://y?anything=E1&z=1"), "E1&z");
    // An empty identifier is still a value, unlike the URLs below that have no "=".
    EXPECT_EQ(game::EmployeeIdFromLaunchUrl("x://y?id="), "");
    EXPECT_FALSE(game::EmployeeIdFromLaunchUrl("duelvane://open"));
    EXPECT_FALSE(game::EmployeeIdFromLaunchUrl("duelvane://open?id"));
}

}  // namespace
