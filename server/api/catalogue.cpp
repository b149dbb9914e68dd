// The card list: seeding the catalogue on first start, its reply, and the card pictures.
#include "server/api/api_context.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace server {

namespace {

// Prepares the card list and the pictures in memory at start and serves both from there.
// loadCatalogue() offers the seed file to the store, then reads the cards and settings back and
// builds the reply text from them. loadMedia() fills a table keyed by request path, which has to
// agree with the picture addresses cardJson() writes. The handlers from registerCatalogue() only
// read these results, so both loaders must run before requests are served.
std::string readFile(const std::filesystem::path& path) {
    // Binary mode, because the pictures go through here too and their bytes must not be
    // translated.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string() +
                                 " (is --assets the assets folder?)");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The global settings that the client reads as integers; the others stay texts ("5.00").
bool isWholeSetting(const std::string& name) {
    return name == "classic" || name == "mini";
}

Json cardJson(const Card& card, const std::string& publicUrl) {
    Json j;
    j["id"] = card.id;
    // With image "c01.png" the address ends in "/media/cards/c01.png", the very key loadMedia()
    // stores.
    j["image"] = publicUrl + "/media/cards/" + card.image;
    j["model"] = card.model;
    j["start_price"] = card.startPrice;
    j["maximum_range"] = card.maximumRange;
    j["charging_time"] = card.chargingTime;
    j["battery_capacity"] = card.batteryCapacity;
    j["boot_capacity"] = card.bootCapacity;
    j["power"] = card.power;
    j["status"] = card.status;
    j["created_at"] = isoTime(card.createdAt);
    j["updated_at"] = isoTime(card.updatedAt);
    j["logo"] = publicUrl + "/media/logos/" + card.logo;
    j["name"] = card.name;
    j["Brnad"] = card.brand;  // the key as the client's record spells it
    return j;
}

}  // namespace

void loadCatalogue(ApiContext& api) {
    // Read and parsed on each start, even when the store already has cards, so a missing or broken
    // file stops the start with an exception.
    const Json seed = Json::parse(readFile(api.config.assets / "catalogue" / "seed.json"));
    std::vector<Card> cards;
    for (const auto& c : seed.at("cards")) {
        Card card;
        card.id = c.at("id").get<std::int64_t>();
        card.name = c.at("name").get<std::string>();
        // The one optional field: a card without a model takes its name, which is why the name is
        // read first.
        card.model = c.value("model", card.name);
        card.brand = c.at("brand").get<std::string>();
        card.image = c.at("image").get<std::string>();
        card.logo = c.at("logo").get<std::string>();
        card.startPrice = c.at("start_price").get<double>();
        card.maximumRange = c.at("maximum_range").get<std::int64_t>();
        card.chargingTime = c.at("charging_time").get<double>();
        card.batteryCapacity = c.at("battery_capacity").get<double>();
        card.power = c.at("power").get<std::int64_t>();
        card.bootCapacity = c.at("boot_capacity").get<double>();
        cards.push_back(std::move(card));
    }
    GameSettingList settings;
    for (const auto& [name, value] : seed.at("global_game_setting").items()) {
        // A text is taken as it is, since dump() would put quotes around it. The number 5 becomes
        // "5", while the text "5.00" stays "5.00".
        settings.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    api.store.seedIfEmpty(cards, settings, TokenService::systemNow());

    Json list = Json::array();
    // Built from the store and not from the seed, so a store filled earlier decides what clients
    // see.
    for (const auto& card : api.store.activeCards())
        list.push_back(cardJson(card, api.publicUrl));
    Json global = Json::object();
    for (const auto& [name, value] : api.store.gameSettings()) {
        auto whole = parseWhole(value);
        // Both conditions must hold: "classic" with "10" is sent as the number 10, "classic" with
        // "ten" stays a text, and so does "10" under another name.
        if (isWholeSetting(name) && whole) {
            global[name] = *whole;
        } else {
            global[name] = value;
        }
    }
    Json body;
    body["success"] = true;
    body["message"] = "Card list";
    body["data"]["cards"] = std::move(list);
    body["data"]["global_game_setting"] = std::move(global);
    // Later changes in the store do not reach this text; it is rebuilt only when this function
    // runs again.
    api.cardlistBody = std::make_shared<const std::string>(toText(body));
}

void loadMedia(ApiContext& api) {
    // Must match the whole file name: "c01.png" passes, while "c01.PNG" or a name with a space is
    // left out.
    static const std::regex pictureName(R"([A-Za-z0-9_-]+\.png)");
    for (const char* folder : {"cards", "logos"}) {
        const auto dir = api.config.assets / folder;
        // A missing folder is not an error; its pictures simply answer 404.
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !std::regex_match(name, pictureName))
                continue;
            // The file's full contents stay in memory, so a picture changed on disk shows only
            // after the next load.
            api.media["/media/" + std::string(folder) + "/" + name] = readFile(entry.path());
        }
    }
}

void registerCatalogue(Router& router, ApiContext& api) {
    // GET as well as POST, so that a browser or a load tool can fetch the list as it is.
    router.add(
        {"POST", "GET"}, "/v1/api/cardlist",
        [&api](const HttpRequest&) { return HttpResponse::json(200, api.cardlistBody); },
        Work::Inline);
    // Pictures are served only from the table loaded at start: a path names an entry or nothing,
    // never a file on disk.
    router.addPrefix(
        {"GET"}, "/media/",
        [&api](const HttpRequest& request) {
            // An exact lookup of the whole path, with no decoding or folder logic.
            auto it = api.media.find(request.path);
            if (it == api.media.end())
                return fail(404, "No such picture.");
            HttpResponse response;
            response.contentType = "image/png";
            response.body = it->second;
            // 86400 seconds is one day, so a browser may keep showing an old picture that long
            // after it was replaced.
            response.headers.emplace_back("Cache-Control", "public, max-age=86400");
            return response;
        },
        Work::Inline);
}

}  // namespace server
