// Looks employees up on the operator's API (blocking, with time-outs; libcurl).
#pragma once

#include <string>

namespace server {

struct OperatorReply {
    long status = 0;  // HTTP status; 0 when no answer came
    std::string body;
    std::string error;  // why no answer came
};

class OperatorClient {
  public:
    // baseUrl ends in "/api/"; caFile (optional) verifies an https address against that CA.
    OperatorClient(std::string baseUrl, std::string caFile);

    // GET baseUrl + "game/employee/detail/" + the identifier percent-encoded as one path segment.
    [[nodiscard]] OperatorReply employeeDetail(const std::string& employeeId) const;
    // GET baseUrl + "admin/brand/list".
    [[nodiscard]] OperatorReply brandList() const;

  private:
    [[nodiscard]] OperatorReply get(const std::string& url) const;
    std::string baseUrl_;
    std::string caFile_;
};

}  // namespace server
