// The reply records of the leaderboard, the current league, the league archive and the brand
// list, filled from the replies' JSON by key name (keys the screens do not read are left out).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// Holds server replies as plain structs that mirror the nesting of the JSON. Each struct's
// describe hands a visitor the key and the member that belongs to it, and nested structs and lists
// are passed as fields in the same way. The key strings have to match the reply's spelling, and a
// new member is not offered to the visitor until describe names it. Numbers start at 0 and flags
// at false.
struct LeaderboardData {
    std::string player_name;
    float played = 0;
    float won = 0;
    template <class V>
    void describe(V& v) {
        v.field("player_name", player_name);
        v.field("played", played);
        v.field("won", won);
    }
};

// The entries of data carry neither a rank nor a percentage, so a leaderboard row's rankValue and
// percentageValue cannot be read straight from this reply.
struct Leaderboard {
    bool success = false;
    std::vector<LeaderboardData> data;
    template <class V>
    void describe(V& v) {
        v.field("success", success);
        v.field("data", data);
    }
};

// The key userRank is in camel case while player_name has an underscore; each stays as the reply
// spells it.
struct MyDetail {
    int userRank = 0;
    int score = 0;
    std::string player_name;
    template <class V>
    void describe(V& v) {
        v.field("userRank", userRank);
        v.field("score", score);
        v.field("player_name", player_name);
    }
};

// One player of a league table: TopRankList in the current league, ArchivePlayer in the archive
// (the archive also sends a user_id, which nothing reads).
struct RankedPlayer {
    int score = 0;
    std::string player_name;
    std::string organization_name;
    template <class V>
    void describe(V& v) {
        v.field("score", score);
        v.field("player_name", player_name);
        v.field("organization_name", organization_name);
    }
};
using TopRankList = RankedPlayer;
using ArchivePlayer = RankedPlayer;

// The user's own standing arrives apart from the table, in my_detail, and has no organisation,
// unlike the entries of top_rank_list. The countdown date is kept as text.
struct LeagueData {
    std::string league_name;
    std::string count_down_date;
    MyDetail my_detail;
    std::vector<TopRankList> top_rank_list;
    template <class V>
    void describe(V& v) {
        v.field("league_name", league_name);
        v.field("count_down_date", count_down_date);
        v.field("my_detail", my_detail);
        v.field("top_rank_list", top_rank_list);
    }
};

struct League {
    bool success = false;
    LeagueData data;
    template <class V>
    void describe(V& v) {
        v.field("success", success);
        v.field("data", data);
    }
};

// A player has no rank member, so a place in the table can only be told from the order of players
// or from their scores.
struct ArchiveLeagueList {
    std::string league;
    std::vector<ArchivePlayer> players;
    template <class V>
    void describe(V& v) {
        v.field("league", league);
        v.field("players", players);
    }
};

// Both ends of the period stay text; nothing here parses them.
struct Months {
    std::string from;
    std::string to;
    template <class V>
    void describe(V& v) {
        v.field("from", from);
        v.field("to", to);
    }
};

// Month1, Month2 and Month3 share one shape.
struct ArchiveMonth {
    Months months;
    std::vector<ArchiveLeagueList> leagues;
    template <class V>
    void describe(V& v) {
        v.field("months", months);
        v.field("leagues", leagues);
    }
};
using Month1 = ArchiveMonth;
using Month2 = ArchiveMonth;
using Month3 = ArchiveMonth;

// The months are three separate keys, not an array, so a further month would need both a member
// and a field call here.
struct TopPlayers {
    Month1 month1;
    Month2 month2;
    Month3 month3;
    template <class V>
    void describe(V& v) {
        v.field("month1", month1);
        v.field("month2", month2);
        v.field("month3", month3);
    }
};

// Adds the level between data and the months: from ArchiveLeagueData, a player is reached as
// data.top_players.month1.leagues[0].players[0].
struct ArchiveLeague {
    TopPlayers top_players;
    template <class V>
    void describe(V& v) {
        v.field("top_players", top_players);
    }
};

struct ArchiveLeagueData {
    bool success = false;
    ArchiveLeague data;
    template <class V>
    void describe(V& v) {
        v.field("success", success);
        v.field("data", data);
    }
};

struct BrandListData {
    std::string title;
    std::string logo_url;
    template <class V>
    void describe(V& v) {
        v.field("title", title);
        v.field("logo_url", logo_url);
    }
};

// Has no success member, unlike Leaderboard, League and ArchiveLeagueData, so a reader has only
// the list itself to go by.
struct BrandList {
    std::vector<BrandListData> data;
    template <class V>
    void describe(V& v) {
        v.field("data", data);
    }
};

}  // namespace game
