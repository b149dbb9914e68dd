// Short names and initials of players' display names.
#include "game/model/PlayerNames.h"

#include <vector>

#include "engine/ui.h"
#include "game/core/Letters.h"

namespace game {

namespace {

std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The name without the organisation before it: a signed-in user's display name has the
// organisation on a line of its own and the name after it in bold ("Harbourside Motors\n <b>Mara
// L"); a name may also stand after a " / ".
std::string AfterOrganisation(const std::string& full) {
    std::string name;
    for (const engine::TextRun& run : engine::parse_bold_runs(full))
        name += run.text;
    name.erase(0, name.rfind('\n') + 1);  // nothing when it has no break
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    return Trimmed(name);
}

}  // namespace

std::string PlateName(const std::string& full) {
    const std::vector<std::string> words = Words(AfterOrganisation(full));
    if (words.empty())
        return "";
    if (words.size() == 1)
        return words[0];
    const std::string& last = words.back();
    // A last word of one letter (or one letter and a dot) is already short.
    return words[0] + " " + FirstLetter(last);
}

std::string Initials(const std::string& full) {
    const std::vector<std::string> words = Words(AfterOrganisation(full));
    if (words.empty())
        return "";
    std::string letters = FirstLetter(words[0]);
    if (words.size() > 1)
        letters += FirstLetter(words.back());
    return letters;
}

}  // namespace game
