// operator-standin: serves the operator's employee look-up, brand list and web pages for local play
// and tests.
#include "directory.h"
#include "pages.h"
#include "server/auth/handoff.h"
#include "server/http/form.h"
#include "server/http/http_server.h"

#include <toml++/toml.h>
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8481;
    std::filesystem::path directory = "assets/operator/directory.json";
    std::filesystem::path logos = "assets/logos";
    std::string publicUrl;
    std::string tlsCert, tlsKey;
    // The key the hand-offs are signed with (shared with duelvane-server) and how long one is
    // good for.
    std::string handoffKey;
    int handoffSeconds = 300;
};

// With base "conf", the value "logos" becomes "conf/logos"; an absolute path is kept as it is.
std::filesystem::path relativeTo(const std::filesystem::path& base, const std::string& value) {
    std::filesystem::path p(value);
    return p.is_absolute() ? p : base / p;
}

void applyFile(Settings& s, const std::filesystem::path& file) {
    const toml::table root = toml::parse_file(file.string());
    const auto section = root["operator"];
    const auto base = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    s.host = section["host"].value_or(s.host);
    s.port = section["port"].value_or(s.port);
    if (auto v = section["directory"].value<std::string>())
        s.directory = relativeTo(base, *v);
    if (auto v = section["logos"].value<std::string>())
        s.logos = relativeTo(base, *v);
    s.publicUrl = section["public_url"].value_or(s.publicUrl);
    if (auto v = section["tls_cert"].value<std::string>(); v && !v->empty())
        s.tlsCert = relativeTo(base, *v);
    if (auto v = section["tls_key"].value<std::string>(); v && !v->empty())
        s.tlsKey = relativeTo(base, *v);
    s.handoffKey = section["handoff_key"].value_or(s.handoffKey);
    s.handoffSeconds = section["handoff_seconds"].value_or(s.handoffSeconds);
}

std::map<std::string, std::string> loadLogos(const std::filesystem::path& dir) {
    // The whole name must match, so "a.b.png" and "a.PNG" are both left out.
    static const std::regex pictureName(R"([A-Za-z0-9_-]+\.png)");
    std::map<std::string, std::string> out;
    // A missing folder is not an error: the map stays empty and logo requests get the 404 reply.
    if (!std::filesystem::is_directory(dir))
        return out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !std::regex_match(name, pictureName))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The key is the full request path, so a handler finds the bytes with one map look-up and
        // no disk access. Files added later appear only after a restart.
        out["/media/brands/" + name] = ss.str();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "operator-standin: the operator's employee look-up, brand list and web pages, from a JSON "
        "directory"};
    std::string configFile, host, directory, logos, publicUrl, tlsCert, tlsKey, handOffFor;
    int port = 0;
    app.add_option("--config", configFile, "settings file (default: ./duelvane.toml when present)");
    app.add_option("--host", host, "address to listen on (default 127.0.0.1)");
    app.add_option("--port", port,
                   "port to listen on; 0 picks a free one, named in the ready line");
    app.add_option("--directory", directory,
                   "the JSON directory of brands, dealerships and employees");
    app.add_option("--logos", logos, "folder of the brand logos (PNG)");
    app.add_option("--public-url", publicUrl,
                   "base address of logo links (default: this listener)");
    app.add_option("--tls-cert", tlsCert, "certificate chain (PEM): serve HTTPS");
    app.add_option("--tls-key", tlsKey, "private key (PEM) of the certificate");
    app.add_option("--hand-off", handOffFor,
                   "print the host app's signed hand-off (gameInitData) for this employee code and "
                   "exit");
    app.footer("Settings come from the [operator] section of duelvane.toml; flags override them.");
    CLI11_PARSE(app, argc, argv);

    Settings s;
    try {
        if (!configFile.empty()) {
            applyFile(s, configFile);
        } else if (std::filesystem::exists("duelvane.toml")) {
            applyFile(s, "duelvane.toml");
        }
    } catch (const toml::parse_error& e) {
        std::fprintf(stderr, "operator-standin: cannot read the settings: %s\n",
                     std::string(e.description()).c_str());
        return 2;
    }
    if (app.count("--host"))
        s.host = host;
    if (app.count("--port"))
        s.port = port;
    if (app.count("--directory"))
        s.directory = directory;
    if (app.count("--logos"))
        s.logos = logos;
    if (app.count("--public-url"))
        s.publicUrl = publicUrl;
    if (app.count("--tls-cert"))
        s.tlsCert = tlsCert;
    if (app.count("--tls-key"))
        s.tlsKey = tlsKey;
    if (const char* key = std::getenv("DUELVANE_HANDOFF_KEY"); key && *key)
        s.handoffKey = key;
    if (app.count("--hand-off")) {
        // What the host app hands the game: the employee code and the operator's signature on
        // it, good for handoff_seconds.
        static const std::regex plain("[0-9A-Za-z_-]{1,64}");
        if (s.handoffKey.empty() || !std::regex_match(handOffFor, plain)) {
            std::fprintf(stderr,
                         "operator-standin: --hand-off needs a plain employee code and a "
                         "handoff_key setting\n");
            return 2;
        }
        const std::int64_t expires = std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count() +
                                     s.handoffSeconds;
        std::printf("{\"EmployeeId\":\"%s\",\"HandOff\":\"%s\"}\n", handOffFor.c_str(),
                    server::signHandOff(s.handoffKey, handOffFor, expires).c_str());
        return 0;
    }
    if (s.port < 0 || s.port > 65535) {
        std::fprintf(stderr, "operator-standin: port must be 0 to 65535\n");
        return 2;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const tools::Directory dir(s.directory);
        const auto logoFiles = loadLogos(s.logos);
        server::HttpServerOptions options;
        options.host = s.host;
        options.port = static_cast<std::uint16_t>(s.port);
        options.threads = 2;
        options.tlsCertFile = s.tlsCert;
        options.tlsKeyFile = s.tlsKey;
        server::HttpServer http(options);
        const std::string base = s.publicUrl.empty() ? http.baseUrl() : s.publicUrl;
        const std::string brandList = dir.brandList(base + "/media/brands/");

        auto& router = http.router();
        const std::string detailPrefix = "/api/game/employee/detail/";
        router.addPrefix(
            {"GET"}, detailPrefix,
            [&dir, detailPrefix](const server::HttpRequest& request) {
                const auto id =
                    server::percentDecode(request.path.substr(detailPrefix.size()), false);
                return server::HttpResponse::json(200, dir.employeeDetail(id.value_or("")));
            },
            server::Work::Inline);
        router.add(
            {"GET"}, "/api/admin/brand/list",
            [&brandList](const server::HttpRequest&) {
                return server::HttpResponse::json(200, brandList);
            },
            server::Work::Inline);
        router.addPrefix(
            {"GET"}, "/media/brands/",
            [&logoFiles](const server::HttpRequest& request) {
                auto it = logoFiles.find(request.path);
                if (it == logoFiles.end()) {
                    return server::HttpResponse::json(
                        404, R"({"error":true,"code":404,"message":"No such logo"})");
                }
                server::HttpResponse response;
                response.contentType = "image/png";
                response.body = it->second;
                return response;
            },
            server::Work::Inline);
        // The operator's web pages that the game opens in the browser.
        const std::string pagePrefix = "/page/detail/";
        router.addPrefix(
            {"GET"}, pagePrefix,
            [pagePrefix](const server::HttpRequest& request) {
                const auto html = tools::detailPage(request.path.substr(pagePrefix.size()));
                if (!html) {
                    return server::HttpResponse::json(
                        404, R"({"error":true,"code":404,"message":"No such page"})");
                }
                server::HttpResponse response;
                response.contentType = "text/html; charset=utf-8";
                response.body = *html;
                return response;
            },
            server::Work::Inline);
        router.setNotFound([](const server::HttpRequest&) {
            return server::HttpResponse::json(404,
                                              R"({"error":true,"code":404,"message":"Not found"})");
        });

        http.start();
        std::printf("operator-standin ready on %s\n", http.baseUrl().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
        http.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "operator-standin: %s\n", e.what());
        return 1;
    }
    return 0;
}
