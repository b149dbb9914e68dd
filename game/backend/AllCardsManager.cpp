// The card catalogue's reply handling and look-up.
#include "game/backend/AllCardsManager.h"
#include "engine/engine.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include "engine/log.h"

#include "game/model/GameSettings.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// The file an offline card list keeps for a picture address: the address's path (without scheme
// and host) under the list's own folder. Addresses that climb out of that folder find nothing.
std::string LocalPicture(const std::filesystem::path& folder, const std::string& url) {
    std::string path = url;
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "" : path.substr(slash);
    }
    std::filesystem::path relative = std::filesystem::path(path).relative_path();
    if (relative.empty())
        return {};
    for (const auto& part : relative)
        if (part == "..")
            return {};
    std::error_code ec;
    std::filesystem::path file = folder / relative;
    return std::filesystem::is_regular_file(file, ec) ? std::filesystem::absolute(file, ec).string()
                                                      : std::string{};
}

}  // namespace

AllCardsManager* AllCardsManager::instance = nullptr;
std::function<void(AllCardsManager&)> AllCardsManager::RequestCardList;

void AllCardsManager::on_create() {
    if (instance != nullptr && instance != this) {
        // The first catalogue stays, with its cards.
        destroy();
        return;
    }
    instance = this;
    object().keep_across_scenes();
    if (OnCardsLoaded.empty()) {
        OnCardsLoaded.add([] {
            if (instance) {
                instance->AllCardsTab();
            }
        });
    }
}

void AllCardsManager::on_destroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

void AllCardsManager::LoadAllCard() {
    UIManager* ui = UIManager::ins;
    if (ui && ui->mainContainer) {
        ui->mainContainer->set_active(false);
    }
    if (RequestCardList) {
        RequestCardList(*this);
    }
    if (ui) {
        ui->ShowHideLoading(true);
    }
    if (!RequestCardList) {
        OnCardsReady();
    }
}

void AllCardsManager::OnCardsReady() {
    UIManager* ui = UIManager::ins;
    if (!ui) {
        return;
    }
    if (ui->mainContainer) {
        ui->mainContainer->set_active(true);
    }
    ui->ShowHideLoading(false);
    ui->CheckForDisclaimer();
}

namespace {

std::optional<int> ParseDecimal(std::string_view piece) {
    int value = 0;
    if (piece.empty()) {
        return std::nullopt;
    }
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || ptr != piece.data() + piece.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int> AllCardsManager::ConvertToSeconds(std::string_view text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    std::size_t dot = text.find('.');
    std::string_view minutesText = text.substr(0, dot);
    std::optional<int> minutes = minutesText == "0" ? 0 : ParseDecimal(minutesText);
    if (!minutes) {
        return std::nullopt;
    }
    // A text without a point counts whole minutes; pieces after the second are ignored.
    int seconds = 0;
    if (dot != std::string_view::npos) {
        std::string_view rest = text.substr(dot + 1);
        std::optional<int> s = ParseDecimal(rest.substr(0, rest.find('.')));
        if (!s) {
            return std::nullopt;
        }
        seconds = *s;
    }
    return *minutes * 60 + seconds;
}

CardPtr AllCardsManager::GetCardById(std::int32_t cardId) const {
    auto it = std::find_if(allCards.begin(), allCards.end(),
                           [cardId](const CardPtr& c) { return c->CARD_ID == cardId; });
    return it == allCards.end() ? nullptr : *it;
}

bool AllCardsManager::OnAllCardDataLoaded(const AllCardData& reply, GameSettings& settings) {
    logos.clear();
    cars.clear();
    // The settings are taken before the success test. A timer text that does not convert keeps
    // the old value rather than a zero that would end every match at once.
    if (const auto& g = reply.data.global_game_setting) {
        if (auto s = g->game_timer ? ConvertToSeconds(*g->game_timer) : std::nullopt) {
            settings.gameTimer = static_cast<float>(*s);
        }
        if (auto s = g->round_timer ? ConvertToSeconds(*g->round_timer) : std::nullopt) {
            settings.roundTimer = static_cast<float>(*s);
        }
        if (g->classic) {
            settings.classicCardCount = *g->classic;
        }
        if (g->mini) {
            settings.miniCardCount = *g->mini;
        }
    }
    if (!reply.success) {
        engine::log("Failed GetAllCard");
        return false;
    }
    // One pass with a set of the identifiers seen, held and new alike, so that a list of many
    // thousand cards costs about as much per card as a short one. The new cards go in front of the
    // held ones, the last of the reply first, as inserting each at the front would put them.
    std::unordered_set<std::int32_t> seen;
    seen.reserve(allCards.size() + reply.data.cards.size());
    for (const CardPtr& held : allCards) {
        seen.insert(held->CARD_ID);
    }
    std::vector<CardPtr> fresh;
    for (const Card& card : reply.data.cards) {
        if (!seen.insert(card.id).second) {
            continue;
        }
        fresh.push_back(std::make_shared<CardData>(ToCardData(card)));
        logos.push_back(card.logo);
        cars.push_back(card.image);
    }
    std::reverse(fresh.begin(), fresh.end());
    std::reverse(logos.begin(), logos.end());
    std::reverse(cars.begin(), cars.end());
    allCards.insert(allCards.begin(), std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
    return true;
}

bool AllCardsManager::LoadFromFile(const std::string& path, GameSettings& settings,
                                   std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) {
            *error = "cannot read the card catalogue " + path;
        }
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!OnAllCardDataLoaded(ReadAllCardData(text.str()), settings)) {
        if (error) {
            *error = "the card catalogue " + path + " is not a successful card-list reply";
        }
        return false;
    }
    // The new cards stand at the front of allCards, in the order of their addresses. An offline
    // list has no server to download from, so each picture it has beside it is shown from there;
    // the others leave their places empty.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (std::size_t i = 0; i < allCards.size() && i < logos.size() && i < cars.size(); ++i) {
        CardData& card = *allCards[i];
        if (std::string logo = LocalPicture(folder, logos[i]);
            !card.CARD_LOGO.picture && !logo.empty())
            card.CARD_LOGO.picture = engine::picture_from_asset(logo);
        if (std::string car = LocalPicture(folder, cars[i]);
            !card.CARD_SPRITE.picture && !car.empty())
            card.CARD_SPRITE.picture = engine::picture_from_asset(car);
    }
    return true;
}

}  // namespace game
