// Blocking libcurl requests for the tests.
#include "http_client.h"

#include <curl/curl.h>
#include <zlib.h>

#include <cctype>

namespace testkit {

namespace {

// Runs one blocking libcurl transfer per call and returns its outcome as a Reply. The public
// request functions differ only in the body and content type they hand to perform, which sets up a
// fresh handle, waits for the transfer to end and frees the handle and header list. While it
// waits, libcurl calls the two collect functions, which fill that same Reply through the untyped
// pointers registered for them. A failed transfer throws nothing: status stays 0 and error holds
// the text.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl passes one complete header line per call, status lines and the closing blank line
// included. "Content-Type: text/html\r\n" is stored as "content-type" and "text/html"; the blank
// line matches neither branch.
size_t collectHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        // For a value of nothing but blanks, first is npos, and substr would throw on it.
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        static_cast<Reply*>(out)->headers.emplace_back(std::move(name), std::move(value));
    } else if (line.starts_with("HTTP/")) {
        static_cast<Reply*>(out)->headers.clear();  // a new response after a redirect or 100
    }
    // Any count other than the one received would make libcurl abort the transfer.
    return size * count;
}

Reply perform(const std::string& url, const std::string* body, const std::string& contentType,
              const RequestOptions& options) {
    // A static local is initialised once even if the first requests come from several threads at
    // the same time.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    Reply reply;
    CURL* curl = curl_easy_init();
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& h : options.headers)
        headers = curl_slist_append(headers, h.c_str());
    if (body)
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.timeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, which would not suit requests made on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!options.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        // Copies the body during this call, using the size set just before. Without that size
        // libcurl would measure with strlen and cut the body at its first zero byte.
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body->c_str());
    }
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    } else {
        // Not every failure fills the buffer, so the general text for the code stands in when it
        // is empty.
        reply.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace

std::string header(const Reply& reply, const std::string& lowerName) {
    for (const auto& [name, value] : reply.headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

std::string encodeForm(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty())
            out += '&';
        // A space becomes %20 here, not a plus. The fields {"v", "1"} and {"v", "2"} come out as
        // "v=1&v=2".
        char* n = curl_easy_escape(nullptr, name.c_str(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
        out += n;
        out += '=';
        out += v;
        curl_free(n);
        curl_free(v);
    }
    return out;
}

Reply get(const std::string& url, const RequestOptions& options) {
    // The null body is what makes this a GET; a pointer to an empty string would still send a
    // POST.
    return perform(url, nullptr, {}, options);
}

Reply postForm(const std::string& url, const Fields& fields, const RequestOptions& options) {
    const std::string body = encodeForm(fields);
    return perform(url, &body, "application/x-www-form-urlencoded", options);
}

Reply postRaw(const std::string& url, const std::string& body, const std::string& contentType,
              const RequestOptions& options) {
    return perform(url, &body, contentType, options);
}

std::string gunzip(const std::string& packed) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "(not gzip)";
}

}  // namespace testkit
