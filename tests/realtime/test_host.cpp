// Starts duelvane-server for the realtime tests: a settings file, a secret, a temporary folder.
#include "test_host.h"

#include <chrono>
#include <fstream>

#include "server/auth/token_service.h"
#include "server_process.h"

namespace tests {

namespace {
// Test-only secret: the server reads it from the environment, as a deployment would.
const std::string kSecret = "realtime-tests-secret-0123456789abcdef";
}  // namespace

// Members are destroyed in reverse order, so the process object goes before the temporary folder
// it was started with.
struct TestHost::Impl {
    testkit::TempDir dir;
    std::unique_ptr<testkit::ServerProcess> process;
    server::TokenService tokens{kSecret, std::chrono::hours(1)};
    bool tls = false;
};

TestHost::TestHost(HostOptions options) : impl_(std::make_unique<Impl>()) {
    const auto config = impl_->dir.path() / "duelvane.toml";
    {
        // The inner scope closes the stream, so the settings are flushed to disk before the server
        // process is created.
        std::ofstream out(config);
        out << "[server]\n";
        for (const std::string& line : options.settings)
            out << line << "\n";
    }
    // Port 0 lets the system pick a free port; port() asks the process for the actual one.
    std::vector<std::string> args{"--port",    "0",
                                  "--data",    (impl_->dir.path() / "data").string(),
                                  "--config",  config.string(),
                                  "--assets",  DUELVANE_ASSETS_DIR,
                                  "--threads", std::to_string(options.threads)};
    // The certificate path alone switches TLS on, and with it the wss scheme in url().
    if (!options.certFile.empty()) {
        impl_->tls = true;
        args.insert(args.end(), {"--tls-cert", options.certFile, "--tls-key", options.keyFile});
    }
    // The server gets the same secret that impl_->tokens signs with, so tokens made here match its
    // key.
    impl_->process = std::make_unique<testkit::ServerProcess>(
        DUELVANE_SERVER_BIN, args, impl_->dir.path(),
        std::vector<std::string>{std::string(server::TokenService::secretEnvironmentVariable) +
                                 "=" + kSecret});
}

TestHost::~TestHost() = default;

int TestHost::port() const {
    return impl_->process->port();
}

std::string TestHost::url(const std::string& path) const {
    // The path is appended unchanged, so it needs its leading slash: "/rooms" on port 40123 ends
    // in ":40123/rooms".
    return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::string TestHost::token(const std::string& userId, std::int64_t issuedAt) const {
    // Zero means no issue time was given, so the epoch itself can't be requested; std::stoll
    // throws if userId doesn't start with a number.
    if (issuedAt == 0)
        return impl_->tokens.issue(std::stoll(userId));
    return impl_->tokens.issue(std::stoll(userId), issuedAt);
}

int TestHost::stop() {
    return impl_->process->stop();
}

void TestHost::kill() {
    impl_->process->kill();
}

}  // namespace tests
