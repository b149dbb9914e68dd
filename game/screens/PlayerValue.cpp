// One leaderboard row's texts, and the sorts and restacking of a list of rows.
#include "game/screens/PlayerValue.h"

#include <string>

#include "game/screens/StandingsLook.h"
#include "game/shell/Palette.h"

namespace game {

namespace {

// Copies a leaderboard row's values into its texts, and orders a list of rows in two steps:
// SortPlayerValues reorders only the list, then RestackPlayerValues moves the row objects to
// match. InitValue has to run again after a value changes, because the texts hold copies.
void SetText(const engine::Ref<engine::Text>& text, std::string value) {
    if (auto* t = text.get())
        t->set_text(std::move(value));
}

}  // namespace

void PlayerValue::InitValue() {
    SetText(nameText, nameValue);
    SetText(rankText, std::to_string(rankValue));
    SetText(playedText, standings::CountText(playedValue));
    SetText(wonText, standings::CountText(wonValue));
    SetText(percentageText, std::to_string(standings::RoundHalfEven(percentageValue)));
    if (auto* badge = rankBadge.get()) {
        const bool podium = rankValue >= 1 && rankValue <= 3;
        badge->color = standings_look::PodiumColor(rankValue);
        if (auto* t = rankText.get())
            t->color = podium ? look::Ink() : engine::Color::white();
    }
}

void SortPlayerValues(PlayerValueList& rows, standings::SortKey key) {
    std::vector<standings::SortValues> values;
    values.reserve(rows.size());
    for (const auto& ref : rows) {
        standings::SortValues v;
        if (const PlayerValue* row = ref.get())
            v = {row->rankValue, row->playedValue, row->wonValue, row->percentageValue};
        // A dead reference still adds a default entry, so values[i] stays paired with rows[i] and
        // the sorted indices fit the list.
        values.push_back(v);
    }
    PlayerValueList sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : standings::SortOrder(values, key))
        sorted.push_back(rows[i]);
    rows = std::move(sorted);
}

void RestackPlayerValues(const PlayerValueList& rows) {
    int index = 0;
    for (const auto& ref : rows) {
        if (PlayerValue* row = ref.get())
            row->object().set_sibling_index(index);
        ++index;
    }
}

}  // namespace game
