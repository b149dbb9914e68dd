// The stand-in's pages: how to play (with the tips as a section of it, which the game opens by
// its own address), the game's information page and the privacy policy.
#include "pages.h"

#include <map>

namespace tools {
namespace {

std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           "</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto;"
           "padding:0 1em;line-height:1.5;color:#0F1B2D}h1,h2{color:#16304F}</style></head>"
           "<body><h1>" +
           title + "</h1>\n" + body + "\n</body></html>\n";
}

const std::map<std::string, std::string>& pages() {
    static const std::map<std::string, std::string> all = {
        {"Marlquin-how-to-play",
         page("How to play Duelvane",
              "<p>Two players duel with decks of electric-car cards. Each card carries six "
              "numbers: price, range, charge time, battery, power and boot.</p>"
              "<p>On your turn, touch one row of your top card. A lower price or charge time "
              "wins; for the other four the higher value wins. The winner of the round takes the "
              "loser's top card and picks again; after a loss or a draw the turn passes.</p>"
              "<p>A match ends when a hand is empty or the game time runs out; the player with "
              "more cards wins. A round without a pick in time is a draw.</p>"
              "<h2 id=\"tips\">Tips on playing</h2><ul>"
              "<li>Pick the row where your card stands out most: the other card is hidden, so "
              "go for a value far from the middle of the deck.</li>"
              "<li>Winning keeps the turn, so a strong card can win several rounds in a row.</li>"
              "<li>Watch the round timer: when it turns red, pick.</li>"
              "<li>Mini matches deal fewer cards and are over in a few rounds.</li></ul>")},
        {"Duelvane-game-info",
         page("About Duelvane",
              "<p>Duelvane is a card game for the staff of car dealerships: duel the computer, "
              "or a colleague of your dealership, your brand or the whole group. Wins count "
              "towards the leaderboards and the monthly league.</p>")},
        {"Marlquin-privacypolicy",
         page("Privacy policy",
              "<p>The game keeps your employee number, your name, your dealership and your match "
              "results, to run the leaderboards and the league. It shows your name to colleagues "
              "who look for someone to invite while you are online. Nothing is shared outside "
              "the group.</p>")},
    };
    return all;
}

}  // namespace

std::optional<std::string> detailPage(const std::string& slug) {
    const auto& all = pages();
    if (auto it = all.find(slug); it != all.end())
        return it->second;
    return std::nullopt;
}

}  // namespace tools
