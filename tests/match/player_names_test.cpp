// The short names and initials that plates, result panels and invitation rows show.
#include <gtest/gtest.h>

#include <string>

#include "game/model/PlayerNames.h"

namespace {

TEST(PlayerNames, PlatesShowTheNameWithoutTheOrganisation) {
    struct Case {
        std::string full, plate, initials;
    };
    const Case cases[] = {
        // A signed-in user's display name: the organisation, a line break and the name in bold.
        {"Harbourside Motors\n <b>Mara L", "Mara L", "ML"},
        {"Harbourside Motors\n <b>Mara", "Mara", "M"},
        {"Mara Lindqvist", "Mara L", "ML"},
        {"Northgate / Jonas Berg", "Jonas B", "JB"},
        {"Player", "Player", "P"},
        {"\u00c5sa \u00d6berg", "\u00c5sa \u00d6", "\u00c5\u00d6"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        EXPECT_EQ(game::PlateName(c.full), c.plate);
        EXPECT_EQ(game::Initials(c.full), c.initials);
    }
}

}  // namespace
