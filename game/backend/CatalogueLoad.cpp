// The catalogue load on the pipeline and the picture loader, and the gallery grid.
#include "game/backend/CatalogueLoad.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/GuestManager.h"
#include "game/backend/JsonValue.h"
#include "game/backend/UserProfileManager.h"
#include "game/model/GameSettings.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

constexpr float kRowHeight = 533;
constexpr float kCellWidth = 540;
constexpr float kFaceScale = 0.48f;  // a 984 x 1060 face fits a 540 x 533 cell

engine::Object* LoadingChild(const char* name) {
    UIManager* ui = UIManager::ins;
    if (!ui || !ui->loadingCanvas)
        return nullptr;
    for (engine::Object* c : ui->loadingCanvas->children())
        if (c->name() == name)
            return c;
    return nullptr;
}

void ShowFailure(AllCardsManager& cards) {
    ShowPictureProgress(0, 0);
    MessageBox* box = MessageBox::Ins();
    if (!box) {
        engine::log_error(kCatalogueFailed);
        return;
    }
    // The overlay gives way to the message, whose button starts the load again.
    if (UIManager::ins)
        UIManager::ins->ShowHideLoading(false);
    box->Show(kCatalogueFailed, MsgType::OKONLY, 0, nullptr);
    box->setOkText(kRetry);
    engine::Ref<AllCardsManager> ref(&cards);
    box->OnOkClicked.add([ref] {
        if (MessageBox::Ins())
            MessageBox::Ins()->OnOkClicked.remove_current();
        if (AllCardsManager* c = ref.get())
            c->LoadAllCard();
    });
}

}  // namespace

void InstallCatalogueBackend() {
    AllCardsManager::RequestCardList = [](AllCardsManager& cards) {
        APIManager* api = APIManager::ins;
        if (!api) {
            engine::log_error("GetAllCard: the menu scene has no APIManager");
            ShowFailure(cards);
            return;
        }
        engine::Ref<AllCardsManager> ref(&cards);
        api->ApiRequest(
            ApiRequestType::GetAllCard,
            [ref](const JsonValue& reply) {
                if (AllCardsManager* c = ref.get())
                    OnAllCardReply(*c, reply);
            },
            std::nullopt, false);
    };
}

namespace {

// A card list at least this long is not read for its pictures when it arrives.
constexpr std::size_t kPrefetchListBytes = 512 * 1024;

// The picture downloads started from a prefetched card list, held until a load has taken them.
std::shared_ptr<void>& PrefetchedPictures() {
    static std::shared_ptr<void> held;
    return held;
}

}  // namespace

void RemoveCatalogueBackend() {
    AllCardsManager::RequestCardList = nullptr;
    Api_Call::DropPrefetch();
    PrefetchedPictures().reset();
}

void PrefetchCardList() {
    if (!AllCardsManager::RequestCardList)
        return;
    PrefetchedPictures().reset();
    Api_Call::Prefetch(ApiRequestType::GetAllCard, [](const engine::WebResponse& r) {
        // The pictures of the cards not yet held start downloading as soon as the list is in,
        // while the menu is still being built; its picture batches then find them under way.
        // The list was parsed off the frame; a very long one is left to the load, rather than
        // read on the frame twice.
        if (r.outcome != engine::WebOutcome::Success || r.body.size() >= kPrefetchListBytes)
            return;
        const std::optional<JsonValue> reply = ReplyBody(r);
        if (!reply)
            return;
        AllCardData list = ReadAllCardData(*reply);
        if (!list.success)
            return;
        std::unordered_set<std::int32_t> held;
        if (AllCardsManager* cards = AllCardsManager::instance)
            for (const CardPtr& c : cards->allCards)
                held.insert(c->CARD_ID);
        std::vector<std::string> addresses;
        for (const Card& card : list.data.cards) {
            if (held.contains(card.id))
                continue;
            addresses.push_back(card.logo);
            addresses.push_back(card.image);
        }
        PrefetchedPictures() = ExtendedBehavior::PrefetchImages(addresses);
    });
}

void OnAllCardReply(AllCardsManager& cards, const JsonValue& reply) {
    static GameSettings fallback;
    GameSettings& settings = GameSettings::ins ? *GameSettings::ins : fallback;
    if (!cards.OnAllCardDataLoaded(ReadAllCardData(reply), settings)) {
        ShowFailure(cards);
        return;
    }
    // The new cards stand at the front of allCards in the order of their addresses; keeping
    // them here makes the pictures land on the right cards whatever happens to the list later.
    auto fresh = std::make_shared<std::vector<CardPtr>>(
        cards.allCards.begin(),
        cards.allCards.begin() + static_cast<std::ptrdiff_t>(cards.logos.size()));
    const std::size_t logoCount = cards.logos.size();
    // One batch for the logos and the car pictures: all download side by side and land together.
    std::vector<std::string> addresses = cards.logos;
    addresses.insert(addresses.end(), cards.cars.begin(), cards.cars.end());
    ShowPictureProgress(0, static_cast<int>(addresses.size()));
    engine::Ref<AllCardsManager> ref(&cards);
    cards.LoadAllImage(
        std::move(addresses),
        [ref, fresh, logoCount](std::vector<engine::PictureRef> pictures) {
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                const std::size_t card = i < logoCount ? i : i - logoCount;
                if (card >= fresh->size())
                    continue;
                if (i < logoCount)
                    (*fresh)[card]->CARD_LOGO.picture = pictures[i];
                else
                    (*fresh)[card]->CARD_SPRITE.picture = pictures[i];
            }
            if (AllCardsManager* c = ref.get())
                FinishCatalogueLoad(*c);
        },
        [](int done, int total) { ShowPictureProgress(done, total); });
    // The pictures are under way; the gallery's faces are made meanwhile, so that the end of the
    // load only fills them.
    cards.PrepareFaces();
}

void FinishCatalogueLoad(AllCardsManager& cards) {
    PrefetchedPictures().reset();
    cards.AllCardsTab();
    ShowPictureProgress(0, 0);
    cards.OnCardsReady();
    if (GuestManager::ins)
        GuestManager::ins->CheckGuestLogin();
    if (UserProfileManager::ins && UserProfileManager::ins->userDetail && APIManager::ins)
        APIManager::ins->SetOnlineStatus();
}

void ShowPictureProgress(int done, int total) {
    engine::Object* line = LoadingChild("Progress");
    engine::Object* bar = LoadingChild("ProgressBar");
    if (line) {
        line->set_active(total > 0);
        if (auto* t = line->get<engine::Text>())
            t->set_text(total > 0
                            ? "Pictures " + std::to_string(done) + " / " + std::to_string(total)
                            : "");
    }
    if (bar) {
        bar->set_active(total > 0);
        for (engine::Object* fill : bar->children())
            if (auto* img = fill->get<engine::Image>())
                img->fill_amount = total > 0 ? static_cast<float>(done) / total : 0;
    }
}

std::string PictureProgressText() {
    engine::Object* line = LoadingChild("Progress");
    auto* t = line ? line->get<engine::Text>() : nullptr;
    return t && line->active_self() ? t->text() : std::string();
}

// ---- the grid, a part of AllCardsManager ----

void AllCardsManager::PrepareFaces() {
    UIManager* ui = UIManager::ins;
    engine::Object* content = ui ? ui->allCardsParent.get() : nullptr;
    if (!content || !cardTemplate)
        return;
    std::erase_if(preparedFaces_, [content](const PreparedFace& f) {
        return !f.face || f.face->parent() != content;
    });
    while (preparedFaces_.size() < allCards.size()) {
        engine::Object* face = engine().instantiate(cardTemplate, content);
        if (!face)
            return;
        face->set_name("(prepared)");
        face->set_active(false);
        preparedFaces_.push_back({engine::ObjectRef(face), nullptr});
    }
    // Names, figures and captions are filled now; a card's face shows it without pictures yet.
    engine::Object* viewport = content->parent() ? content->parent()->parent() : nullptr;
    const std::size_t n = std::min(allCards.size(), preparedFaces_.size());
    for (std::size_t i = 0; i < n && ShowCardOnFace; ++i) {
        PreparedFace& f = preparedFaces_[i];
        if (f.card != allCards[i]) {
            ShowCardOnFace(*f.face.get(), allCards[i], viewport);
            f.card = allCards[i];
        }
    }
}

void AllCardsManager::AllCardsTab() {
    UIManager* ui = UIManager::ins;
    engine::Object* content = ui ? ui->allCardsParent.get() : nullptr;
    if (!content)
        return;
    // Faces made ahead are taken in order; those that went meanwhile are not.
    std::vector<PreparedFace> prepared = std::move(preparedFaces_);
    preparedFaces_.clear();
    std::erase_if(prepared, [content](const PreparedFace& f) {
        return !f.face || f.face->parent() != content;
    });
    // Faces of an earlier build go; they are marked now and gone at the end of the frame, and
    // are renamed so that the new faces are the only ones a path finds.
    std::vector<engine::Object*> old_faces = content->children();
    for (engine::Object* old : old_faces) {
        if (std::any_of(prepared.begin(), prepared.end(),
                        [old](const PreparedFace& f) { return f.face.get() == old; }))
            continue;
        old->set_name("(removed)");
        old->set_active(false);
        old->destroy();
    }
    engine::Object* viewport = content->parent() ? content->parent()->parent() : nullptr;
    int i = 0;
    std::size_t next = 0;
    for (const CardPtr& card : allCards) {
        engine::Object* face = nullptr;
        bool showsCard = false;
        if (next < prepared.size()) {
            showsCard = prepared[next].card == card && ShowPicturesOnFace;
            face = prepared[next++].face.get();
            face->set_active(true);
        } else {
            face = engine().instantiate(cardTemplate, content);
        }
        face->set_name(card->CARD_NAME);
        face->rect().anchor_min = face->rect().anchor_max = {0, 1};
        face->rect().scale = kFaceScale;
        face->rect().anchored_position = {kCellWidth / 2 + (i % 2) * kCellWidth,
                                          -(kRowHeight / 2 + (i / 2) * kRowHeight)};
        if (showsCard)
            ShowPicturesOnFace(*face);
        else if (ShowCardOnFace)
            ShowCardOnFace(*face, card, viewport);
        ++i;
    }
    // Faces made for a longer list than the one in the end are not wanted.
    for (; next < prepared.size(); ++next)
        prepared[next].face->destroy();
    const int n = static_cast<int>(allCards.size());
    content->rect().size_delta = {0, static_cast<float>((n + n % 2) / 2) * kRowHeight};
}

void AllCardsManager::DisplayAllCards() {
    if (!OnCardsLoaded.empty())
        OnCardsLoaded.invoke();
}

engine::Multicast<> AllCardsManager::OnCardsLoaded;

}  // namespace game
