// The records of the launch hand-off (IntentDataClass), the employee look-up reply (UserDetail)
// and the stored employee record (LogData with its parts), read from and written as JSON by key
// name. The stored form keeps every key, in the declared order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json_record.h"

namespace game {

struct IntentDataClass {
    std::string EmployeeId;
    // The operator's signature on the employee code and an expiry, passed to the sign-in as it
    // came; empty when the host app sent none.
    std::string HandOff;
    template <class V>
    void describe(V& v) {
        v.field("EmployeeId", EmployeeId);
        v.field("HandOff", HandOff);
    }
};

struct UserProfile {
    std::string screen_name;
    std::string profile_image_url;
    template <class V>
    void describe(V& v) {
        v.field("screen_name", screen_name);
        v.field("profile_image_url", profile_image_url);
    }
};

struct Organization {
    std::string title;
    template <class V>
    void describe(V& v) {
        v.field("title", title);
    }
};

struct JobRole {
    std::string title;
    template <class V>
    void describe(V& v) {
        v.field("title", title);
    }
};

struct Dealer {
    std::int64_t id = 0;
    std::string uno;
    std::string business_name;
    template <class V>
    void describe(V& v) {
        v.field("id", id);
        v.field("uno", uno);
        v.field("business_name", business_name);
    }
};

struct Dealership {
    std::int64_t dealer_id = 0;
    Dealer dealer;
    template <class V>
    void describe(V& v) {
        v.field("dealer_id", dealer_id);
        v.field("dealer", dealer);
    }
};

struct LogData {
    std::int64_t id = 0;
    std::string emp_code;
    std::string created_at_formatted;
    UserProfile user_profile;
    Organization organization;
    JobRole job_role;
    game::Dealership Dealership;
    template <class V>
    void describe(V& v) {
        v.field("id", id);
        v.field("emp_code", emp_code);
        v.field("created_at_formatted", created_at_formatted);
        v.field("user_profile", user_profile);
        v.field("organization", organization);
        v.field("job_role", job_role);
        v.field("Dealership", Dealership);
    }
};

// The brands the employee's dealership sells, as the operator names them, read from the same
// look-up reply (data.Dealership.brands; absent from some replies). They are not part of the
// stored employee record, whose keys are fixed.
struct DealershipBrandsReply {
    struct Brands {
        std::vector<std::string> brands;
        template <class V>
        void describe(V& v) {
            v.field("brands", brands);
        }
    };
    struct Data {
        Brands Dealership;
        template <class V>
        void describe(V& v) {
            v.field("Dealership", Dealership);
        }
    };
    Data data;
    template <class V>
    void describe(V& v) {
        v.field("data", data);
    }
};

struct UserDetail {
    bool error = false;
    int code = 0;
    std::string message;
    LogData data;
    template <class V>
    void describe(V& v) {
        v.field("error", error);
        v.field("code", code);
        v.field("message", message);
        v.field("data", data);
    }
};

// The login reply; the token it carries is kept by AuthSession only.
struct LoginData {
    bool success = false;
    engine::json::Raw error;
    std::string msg;
    std::string token;
    int match_status = 0;
    template <class V>
    void describe(V& v) {
        v.field("success", success);
        v.field("error", error);
        v.field("msg", msg);
        v.field("token", token);
        v.field("match_status", match_status);
    }
};

}  // namespace game
