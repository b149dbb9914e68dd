// The operator's API client on libcurl: certificate checks on, bounded time and size.
#include "server/auth/operator_client.h"

#include "server/http/form.h"

#include <curl/curl.h>

namespace server {

namespace {

constexpr std::size_t maximumReplyBytes = 1 << 20;

size_t collect(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    if (body->size() + size * count > maximumReplyBytes)
        return 0;  // aborts the transfer
    body->append(data, size * count);
    return size * count;
}

// One handle per thread, kept between calls, so that its connection to the operator (and, over
// https, its TLS session) is reused rather than opened again for every sign-in.
struct ThreadHandle {
    CURL* curl = curl_easy_init();
    ~ThreadHandle() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

}  // namespace

OperatorClient::OperatorClient(std::string baseUrl, std::string caFile)
    : baseUrl_(std::move(baseUrl)), caFile_(std::move(caFile)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

OperatorReply OperatorClient::employeeDetail(const std::string& employeeId) const {
    return get(baseUrl_ + "game/employee/detail/" + percentEncode(employeeId));
}

OperatorReply OperatorClient::brandList() const {
    return get(baseUrl_ + "admin/brand/list");
}

OperatorReply OperatorClient::get(const std::string& url) const {
    OperatorReply reply;
    thread_local ThreadHandle handle;
    CURL* curl = handle.curl;
    if (!curl) {
        reply.error = "curl_easy_init failed";
        return reply;
    }
    curl_easy_reset(curl);  // the options go; the connection stays
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (!caFile_.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    } else {
        reply.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    }
    return reply;
}

}  // namespace server
