// Builds the operator's reply records from the directory file.
#include "directory.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace tools {

using Json = nlohmann::ordered_json;

// Parses a JSON file once and builds JSON reply texts from the tree it keeps in memory. After
// construction the const methods only read that tree. An employee look-up goes from the employee
// entry through its dealership_id to the dealership entry, while the brand list walks one array.
// Fields appear in the order they are assigned, since ordered_json keeps insertion order.
struct Directory::Impl {
    Json root;

    // The pointer refers into root, so it holds only while root is unchanged. With duplicate ids
    // the first entry wins; null means no match.
    [[nodiscard]] const Json* dealership(std::int64_t id) const {
        for (const auto& d : root.at("dealerships")) {
            if (d.at("id").get<std::int64_t>() == id)
                return &d;
        }
        return nullptr;
    }
};

Directory::Directory(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read the directory " + file.string());
    // Bad JSON, a missing key (at() throws) and a key that is not an array all reach the one
    // catch, which adds the file name. Fields inside the entries are not checked until a reply is
    // built.
    try {
        impl_->root = Json::parse(in);
        for (const char* key : {"brands", "dealerships", "employees"}) {
            if (!impl_->root.at(key).is_array())
                throw std::runtime_error(std::string(key) + " is not a list");
        }
    } catch (const std::exception& e) {
        throw std::runtime_error("the directory " + file.string() + " is not usable: " + e.what());
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Directory::~Directory() = default;

std::string Directory::employeeDetail(const std::string& identifier) const {
    const Json* found = nullptr;
    for (const auto& e : impl_->root.at("employees")) {
        // An empty identifier matches nobody, even an entry with an empty emp_code. Ids are
        // compared as text, so "7" finds id 7 but "007" does not.
        if (!identifier.empty() && (e.at("emp_code").get<std::string>() == identifier ||
                                    std::to_string(e.at("id").get<std::int64_t>()) == identifier)) {
            found = &e;
            break;
        }
    }
    // Also null when the employee names an unknown dealership: the reply then keeps code 200 but
    // has empty dealer fields and dealer id 0.
    const Json* dealer =
        found ? impl_->dealership(found->at("dealership_id").get<std::int64_t>()) : nullptr;

    Json data;
    data["id"] = found ? found->at("id").get<std::int64_t>() : 0;
    data["emp_code"] = found ? found->at("emp_code").get<std::string>() : "";
    data["created_at_formatted"] = found ? "01 Jan 2026" : "";
    data["user_profile"]["screen_name"] = found ? found->at("screen_name").get<std::string>() : "";
    data["user_profile"]["profile_image_url"] = found ? found->value("profile_image_url", "") : "";
    data["organization"]["title"] = dealer ? dealer->at("business_name").get<std::string>() : "";
    data["job_role"]["title"] = found ? found->at("job_role").get<std::string>() : "";
    data["Dealership"]["dealer_id"] = dealer ? dealer->at("id").get<std::int64_t>() : 0;
    data["Dealership"]["dealer"]["id"] = dealer ? dealer->at("id").get<std::int64_t>() : 0;
    data["Dealership"]["dealer"]["uno"] = dealer ? dealer->at("uno").get<std::string>() : "";
    data["Dealership"]["dealer"]["business_name"] =
        dealer ? dealer->at("business_name").get<std::string>() : "";
    // The brands the dealership sells; the game client ignores them, the game backend keeps them.
    data["Dealership"]["brands"] = dealer ? dealer->at("brands") : Json::array();

    Json reply;
    reply["error"] = found == nullptr;
    reply["code"] = found ? 200 : 404;
    reply["message"] = found ? "Employee detail" : "Employee not found";
    reply["data"] = std::move(data);
    return reply.dump();
}

std::string Directory::brandList(const std::string& logoBase) const {
    Json data = Json::array();
    for (const auto& b : impl_->root.at("brands")) {
        Json item;
        item["id"] = b.at("id").get<std::int64_t>();
        item["title"] = b.at("title").get<std::string>();
        item["uid"] = b.value("uid", "");
        const std::string logo = b.value("logo", "");
        // A brand without a logo gets an empty address, not a link to the bare folder.
        item["logo_url"] = logo.empty() ? "" : logoBase + logo;
        data.push_back(std::move(item));
    }
    Json reply;
    reply["error"] = false;
    reply["code"] = 200;
    reply["message"] = "Brand list";
    reply["data"] = std::move(data);
    return reply.dump();
}

}  // namespace tools
