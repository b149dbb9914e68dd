// The profile read back from "UserData" and the display names built from it.
#include "game/backend/UserProfileManager.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"
#include "game/backend/GuestManager.h"
#include "game/core/Letters.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"

namespace game {

// Loads the stored employee record, shows it on the profile screen and serves names and ids
// derived from it. on_create reads the record, publishes the two name hooks in MatchSeams and
// fills whichever widgets are set; the accessors then answer from userDetail, which stays absent
// when nothing usable was stored. The static ins is how the hooks find the live manager, so
// on_create and on_destroy must keep the pointer and the hooks in step.
UserProfileManager* UserProfileManager::ins = nullptr;

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes outside ASCII
// become where char is signed.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> Words(const std::string& cleaned) {
    std::vector<std::string> words;
    std::istringstream in(cleaned);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

std::string Trim(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a]))
        ++a;
    // The bound is a and not 0: for all-blank text the first loop has already moved a up to b, so
    // the result is empty.
    while (b > a && IsSpace(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

std::string CleanName(const std::string& screenName) {
    std::string out;
    bool inSpace = false;
    for (char c : Trim(screenName)) {
        if (IsSpace(c)) {
            inSpace = true;
            continue;
        }
        // The blank is written only when a further character follows, so a run of blanks, tabs or
        // line breaks ends up as one blank between words.
        if (inSpace)
            out.push_back(' ');
        inSpace = false;
        out.push_back(c);
    }
    return out;
}

void UserProfileManager::on_create() {
    ins = this;
    std::string stored = engine::store().get_text(ServerStatics::USER_DATA);
    engine::debug_log("User detail -- " + stored);
    userDetail.reset();
    LogData record;
    if (!stored.empty() && engine::json::read(stored, record))
        userDetail = record;
    if (!userDetail)
        return;
    if (userName)
        userName->set_text(Trim(userDetail->user_profile.screen_name));
    if (emp_code)
        emp_code->set_text(Trim(userDetail->emp_code));
    if (organisation)
        organisation->set_text(Trim(userDetail->organization.title));
    if (jobRole)
        jobRole->set_text(Trim(userDetail->job_role.title));
    if (!userDetail->user_profile.profile_image_url.empty()) {
        engine::Ref<engine::Image> image = profileImage;
        LoadImage(userDetail->user_profile.profile_image_url, [image](engine::PictureRef p) {
            if (engine::Image* img = image.get())
                img->picture = std::move(p);
        });
    }
}

void UserProfileManager::on_destroy() {
    if (ins == this) {
        ins = nullptr;
    }
}

std::string UserProfileManager::GetUserId() const {
    return userDetail ? std::to_string(userDetail->id) : std::string();
}

std::string UserProfileManager::GetUserName() const {
    if ((GuestManager::ins && GuestManager::ins->guestLogin) || !userDetail)
        return "Player";
    std::string cleaned = CleanName(userDetail->user_profile.screen_name);
    engine::debug_log(cleaned);
    return PlateName(Trim(userDetail->organization.title), Words(cleaned));
}

std::string UserProfileManager::GetUserNameSimple() const {
    if (!userDetail)
        return "Player";
    std::vector<std::string> words = Words(CleanName(userDetail->user_profile.screen_name));
    if (words.size() >= 3)
        return words[1];
    return words.empty() ? std::string() : words[0];
}

std::string UserProfileManager::GetDealerId() const {
    // This is the dealer's uno text, not the numeric dealer_id or the dealer's id.
    return userDetail ? userDetail->Dealership.dealer.uno : std::string();
}

std::string UserProfileManager::GetOrganization() const {
    // The title is returned as stored, whereas GetUserName trims it.
    return userDetail ? userDetail->organization.title : std::string();
}

}  // namespace game
