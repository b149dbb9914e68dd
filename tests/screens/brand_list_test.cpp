// The brand grid against the operator stand-in: rows of two in the list's order with the logos
// downloaded, titles where a logo is missing or fails, the pick, one load per start, and failures.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/picture_decode.h"
#include "game/backend/APIManager.h"
#include "game/backend/JsonValue.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"
#include "game/screens/BrandListManager.h"
#include "game/screens/BrandListScreen.h"
#include "game/shell/UIManager.h"
#include "standings_fixture.h"

namespace standingstest {
namespace {

class BrandListTest : public StandingsTest {
  protected:
    void SetUp() override {
        StandingsTest::SetUp();
        if (IsSkipped())
            return;
        eng->begin_build();
        brands = game::BuildBrandListScreen(ui->brandLogoListContainer.get());
        eng->end_build();
        game::MatchSeams::SetBrandName = [this](const std::string& name) {
            picked.push_back(name);
        };
    }
    void TearDown() override {
        game::MatchSeams::SetBrandName = nullptr;
        StandingsTest::TearDown();
    }

    // Shows the brand list as the brand scope does, and waits for its logos.
    void Show() {
        ui->ShowHideBrandList(true);
        eng->run_frame(1.0 / 60);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Pump([this] { return LogosSettled(); }));
    }
    // Every filled slot shows its picture or its title: no download is still on its way.
    bool LogosSettled() {
        for (engine::Object* o : brands->listParent->children())
            for (const auto& ref : o->get<game::BrandItem>()->brandLogo) {
                game::BrandLogo* logo = ref.get();
                if (logo->object().active_self() && !logo->logoContainer->object().active_self() &&
                    !logo->titleText->object().active_self())
                    return false;
            }
        return true;
    }

    // Each row as its slots show it: a brand's title, "(logo)" before the title when its
    // picture is in, or "-" for an unfilled slot.
    std::vector<std::vector<std::string>> Grid() {
        std::vector<std::vector<std::string>> out;
        for (engine::Object* o : brands->listParent->children()) {
            auto* row = o->get<game::BrandItem>();
            std::vector<std::string> slots;
            for (const auto& ref : row->brandLogo) {
                game::BrandLogo* logo = ref.get();
                if (!logo->object().active_self()) {
                    slots.push_back("-");
                } else if (logo->logoContainer->object().active_self()) {
                    slots.push_back("(logo)" + logo->data.title);
                } else {
                    slots.push_back(logo->titleText->text());
                }
            }
            out.push_back(slots);
        }
        return out;
    }

    std::size_t BrandListRequests() {
        return static_cast<std::size_t>(std::count_if(
            web->journal().begin(), web->journal().end(), [](const engine::SentRequest& r) {
                return r.url.find("admin/brand/list") != std::string::npos;
            }));
    }

    game::BrandListManager* brands = nullptr;
    std::vector<std::string> picked;
};

using Grid_ = std::vector<std::vector<std::string>>;

TEST_F(BrandListTest, BrandsFillRowsTwoAtATimeWithTheirLogos) {
    EXPECT_EQ(BrandListRequests(), 0u) << "nothing loads before the list is first shown";
    Show();
    const Grid_ expected = {
        {"(logo)Voltara", "(logo)Corvane"}, {"(logo)Haldor", "(logo)Isvik"}, {"(logo)Ometra", "-"}};
    EXPECT_EQ(Grid(), expected);
    EXPECT_EQ(brands->brandList.size(), 3u);
    EXPECT_FALSE(brands->noBrandMsg->active_self());
    auto* first = brands->brandList[0]->brandLogo[0].get();
    EXPECT_FALSE(engine::is_placeholder(first->logoContainer->picture));
    EXPECT_GT(first->logoContainer->picture->width, 0);

    // Choosing the brand scope again shows the same list without a new request.
    ui->ShowHideBrandList(false);
    Show();
    EXPECT_EQ(BrandListRequests(), 1u);
    EXPECT_EQ(Grid(), expected);
}

TEST_F(BrandListTest, PickingALogoHandsItsTitleOnAndOpensTheMatchTypes) {
    Show();
    ASSERT_GE(brands->brandList.size(), 1u);
    game::BrandLogo* corvane = brands->brandList[0]->brandLogo[1].get();
    ASSERT_TRUE(corvane->button->press());
    EXPECT_EQ(picked, std::vector<std::string>{"Corvane"});
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Corvane Clicked"), logLines.end());
    EXPECT_TRUE(ui->gameType->active_self());
    EXPECT_FALSE(ui->brandLogoListContainer->active_self());
}

TEST_F(BrandListTest, MissingOrFailedLogosShowTheTitleAndAnEmptyLogoStartsNoDownload) {
    // The stand-in's own list has a logo for every brand, so this list is fed straight to the
    // handler, after a load that found no operator API.
    const std::string standin = game::ServerStatics::SERVER_QUORVEL_API_BASE_URL;
    const std::string missing = standin.substr(0, standin.size() - 4) + "media/brands/none.png";
    game::ServerStatics::Configure(apiBase, "http://127.0.0.1:1/api/", "");
    Show();
    ASSERT_TRUE(Grid().empty());
    const std::size_t before = web->journal().size();
    brands->OnBrandListLoaded(
        *game::JsonValue::Parse(R"({"error":false,"data":[{"title":"Norvik","logo_url":""},)"
                                R"({"title":"Aster","logo_url":")" +
                                missing + R"("},{"title":"Brio"}]})"));
    ASSERT_TRUE(Pump([this] { return LogosSettled(); }));
    EXPECT_EQ(Grid(), (Grid_{{"Norvik", "Aster"}, {"Brio", "-"}}));
    std::vector<std::string> downloads;
    for (std::size_t i = before; i < web->journal().size(); ++i)
        if (web->journal()[i].picture)
            downloads.push_back(web->journal()[i].url);
    EXPECT_EQ(downloads, std::vector<std::string>{missing}) << "only the one with an address";
}

TEST_F(BrandListTest, NoBrandsOrAFailedRequestShowsTheNotice) {
    game::ServerStatics::Configure(apiBase, "http://127.0.0.1:1/api/", "");
    Show();
    EXPECT_TRUE(brands->noBrandMsg->active_self());
    EXPECT_TRUE(Grid().empty());
}

}  // namespace
}  // namespace standingstest
