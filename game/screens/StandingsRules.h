// The pure rules of the standings screens: name clean-up, win percentages, ranks and sorts, league
// tiers, the archive's cut and the brand grid's slots.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game::standings {

// White space is what the game's patterns call "\s": blank, tab, line feed, vertical tab, form
// feed and carriage return.
std::string Trim(std::string_view text);
// Trims, then folds every remaining run of white space into one blank ("  Ana \t Lind " gives
// "Ana Lind"): how the rows show player names.
std::string CleanName(std::string_view text);
// Trims and keeps the text up to the first blank (only a blank splits, as the league names are
// written "Gold League"). The letter case is kept.
std::string FirstWord(std::string_view text);
// The case changed letter by letter, not byte by byte ("M\u00fcller" -> "M\u00dcLLER").
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// won / played x 100 in single precision, divided first. A row with no games played has no
// finite share; it reads 0 here and sorts after every played row by percentage (below).
float WinPercentage(float won, float played);
// The nearest integer, a half going to the even neighbour (62.5 gives 62, 63.5 gives 64).
long RoundHalfEven(float value);
// A float count as the rows show it: truncated toward zero, in decimal.
std::string CountText(float value);

// What a leaderboard row is sorted by.
struct SortValues {
    int rank = 0;
    float played = 0;
    float won = 0;
    float percentage = 0;
};

enum class SortKey { Rank, WinPercentage, Played, GamesWon };

// The stable order of rows for a sort: element i is the index (into rows) of the row that goes
// to position i. Rank sorts ascending, the others descending; rows with equal keys keep their
// order in rows. By percentage, rows with no games played come after all the others.
std::vector<std::size_t> SortOrder(const std::vector<SortValues>& rows, SortKey key);

// The five league tiers, in their order.
enum class Tier { Bronze, Silver, Gold, Diamond, Ruby };
inline constexpr int kTierCount = 5;

// The tier that a league text names by its first word, in any letter case; none for any other
// word.
std::optional<Tier> TierOf(std::string_view leagueText);
// "Bronze", "Silver", "Gold", "Diamond", "Ruby".
const char* TierTitle(Tier tier);
// The asset path of the tier's medal picture ("medals/gold.png").
std::string MedalAsset(Tier tier);

// How many leagues of an archive month are laid out: the positions 0 to 4 in order, stopping at
// the first league without players and at the end of the list (a month may list fewer than
// five). hasPlayers holds, per league in the reply's order, whether it has players.
std::size_t ArchiveLeaguesShown(const std::vector<bool>& hasPlayers);

// The logo grid: brand i sits in row i / 2, in the left slot (0) for an even i and the right
// slot (1) for an odd one. Gives the number of rows for count brands.
inline constexpr int kBrandsPerRow = 2;
std::size_t BrandRows(std::size_t count);
std::pair<std::size_t, int> BrandSlot(std::size_t index);

// The row of a league table to highlight for the user's rank, or none: rank 1 is row 0, and only
// a rank of 1 to 10 that falls on a shown row is highlighted.
std::optional<std::size_t> HighlightedRow(int userRank, std::size_t rowsShown);

}  // namespace game::standings
