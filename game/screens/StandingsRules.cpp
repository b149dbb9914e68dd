// The pure rules of the standings screens.
#include "game/screens/StandingsRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "game/core/Letters.h"

namespace game::standings {

namespace {

// Pure functions that share no state and turn raw table text and numbers into what the standings
// rows show. Text passes through Trim first: CleanName folds what is left, and TierOf takes the
// first word in lower case and compares it with each tier's title. SortOrder gets a float per row
// from KeyOf and sorts indices, so the caller's rows stay where they are. The archive, brand and
// highlight rules work on counts and positions alone.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The key a row is compared by, larger first for the descending sorts.
float KeyOf(const SortValues& row, SortKey key) {
    // Each key becomes a float so that one comparison serves all four sorts; integer ranks stay
    // exact up to 16777216.
    switch (key) {
        case SortKey::Rank:
            return static_cast<float>(row.rank);
        case SortKey::WinPercentage:
            // Below every real share (0 included), so unplayed rows come last.
            return row.played > 0 ? row.percentage : -1.0f;
        case SortKey::Played:
            return row.played;
        case SortKey::GamesWon:
            return row.won;
    }
    return 0;
}

}  // namespace

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // On blank or empty text begin runs up to end, the second loop has nothing to do and the
    // result is empty.
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string CleanName(std::string_view text) {
    const std::string trimmed = Trim(text);
    std::string out;
    out.reserve(trimmed.size());
    bool inSpace = false;
    for (char c : trimmed) {
        if (IsSpace(c)) {
            inSpace = true;
            continue;
        }
        // The blank is written only when another visible character follows. Since Trim removed
        // both ends, no blank can lead or trail.
        if (inSpace)
            out += ' ';
        inSpace = false;
        out += c;
    }
    return out;
}

std::string FirstWord(std::string_view text) {
    const std::string trimmed = Trim(text);
    // Without a blank, find gives npos and substr returns the whole text.
    return trimmed.substr(0, trimmed.find(' '));
}

std::string ToLower(std::string_view text) {
    return LowerCase(text);
}

std::string ToUpper(std::string_view text) {
    return UpperCase(text);
}

float WinPercentage(float won, float played) {
    // The negated test also catches a NaN count, which played <= 0 would let through.
    if (!(played > 0))
        return 0;
    // The order of the two steps matters for the last bit, which can tip a half in rounding. 5 won
    // of 8 gives 0.625, then 62.5.
    const float share = won / played;
    return share * 100.0f;
}

long RoundHalfEven(float value) {
    // NaN and the infinities have no integer value, and casting them would be undefined.
    if (!std::isfinite(value))
        return 0;
    const double v = value;
    // Floor goes down for negatives too: -2.5 gives below -3 and rest 0.5, and as -3 is odd the
    // result is -2.
    const double below = std::floor(v);
    const double rest = v - below;
    if (rest > 0.5)
        return static_cast<long>(below) + 1;
    if (rest < 0.5)
        return static_cast<long>(below);
    const long even = static_cast<long>(below);
    return even % 2 == 0 ? even : even + 1;
}

std::string CountText(float value) {
    if (!std::isfinite(value))
        return "0";
    // 7.9 gives "7" and -0.5 gives "0".
    return std::to_string(static_cast<long long>(std::trunc(static_cast<double>(value))));
}

std::vector<std::size_t> SortOrder(const std::vector<SortValues>& rows, SortKey key) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool ascending = key == SortKey::Rank;
    // Both comparisons are strict, as stable_sort requires, so equal keys count as ties and keep
    // their order. Percentages 50, unplayed, 0, 50 become keys 50, -1, 0, 50 and give the order 0,
    // 3, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const float ka = KeyOf(rows[a], key);
        const float kb = KeyOf(rows[b], key);
        return ascending ? ka < kb : ka > kb;
    });
    return order;
}

std::optional<Tier> TierOf(std::string_view leagueText) {
    const std::string word = ToLower(FirstWord(leagueText));
    // The cast relies on the enumerators running from 0 without gaps and on kTierCount matching
    // them. "GOLD League" becomes "gold" and matches at t = 2.
    for (int t = 0; t < kTierCount; ++t) {
        const auto tier = static_cast<Tier>(t);
        if (word == ToLower(TierTitle(tier)))
            return tier;
    }
    return std::nullopt;
}

// The titles are also what TierOf matches and what MedalAsset builds file names from, so changing
// one affects both.
const char* TierTitle(Tier tier) {
    switch (tier) {
        case Tier::Bronze:
            return "Bronze";
        case Tier::Silver:
            return "Silver";
        case Tier::Gold:
            return "Gold";
        case Tier::Diamond:
            return "Diamond";
        case Tier::Ruby:
            return "Ruby";
    }
    return "";
}

std::string MedalAsset(Tier tier) {
    return "medals/" + ToLower(TierTitle(tier)) + ".png";
}

std::size_t ArchiveLeaguesShown(const std::vector<bool>& hasPlayers) {
    std::size_t shown = 0;
    // The size test must come before the index. Players in leagues 0, 1 and 3 but not 2 give 2.
    while (shown < static_cast<std::size_t>(kTierCount) && shown < hasPlayers.size() &&
           hasPlayers[shown])
        ++shown;
    return shown;
}

std::size_t BrandRows(std::size_t count) {
    // Adding one less than the row width rounds up: 5 brands give 3 rows, and 0 give 0.
    return (count + kBrandsPerRow - 1) / kBrandsPerRow;
}

std::pair<std::size_t, int> BrandSlot(std::size_t index) {
    return {index / kBrandsPerRow, static_cast<int>(index % kBrandsPerRow)};
}

std::optional<std::size_t> HighlightedRow(int userRank, std::size_t rowsShown) {
    // Ranks below 1 are refused before the cast, which would turn a negative one into a huge
    // number. Rank 4 needs at least 4 rows shown and gives row 3.
    if (userRank < 1 || userRank > 10 || static_cast<std::size_t>(userRank) > rowsShown)
        return std::nullopt;
    return static_cast<std::size_t>(userRank - 1);
}

}  // namespace game::standings
