// Test helper: blocking HTTP requests on libcurl, with form posts whose fields may repeat.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct Reply {
    long status = 0;  // 0 when the transfer failed
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
    std::string error;                                         // curl's error text when status is 0
};

using Fields = std::vector<std::pair<std::string, std::string>>;

struct RequestOptions {
    std::vector<std::string> headers;  // "Name: value"
    std::string caFile;                // verify https against this CA
    long timeoutSeconds = 30;
};

// The value of the reply's first header of that lower-case name, or the empty text.
std::string header(const Reply& reply, const std::string& lowerName);

Reply get(const std::string& url, const RequestOptions& options = {});
// A URL-encoded form post; the fields go out in order, repeats included.
Reply postForm(const std::string& url, const Fields& fields, const RequestOptions& options = {});
// A post with a body exactly as given.
Reply postRaw(const std::string& url, const std::string& body, const std::string& contentType,
              const RequestOptions& options = {});

std::string encodeForm(const Fields& fields);

// The text of a gzip stream, or "(not gzip)".
std::string gunzip(const std::string& packed);

}  // namespace testkit
