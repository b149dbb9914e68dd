// duelvane-server's entry point: settings, store, tokens, the listener, the services, SIGTERM.
#include "server/api/api_service.h"
#include "server/auth/token_service.h"
#include "server/chat/chat_service.h"
#include "server/cluster/change_feed.h"
#include "server/cluster/cluster_node.h"
#include "server/config/server_config.h"
#include "server/http/http_server.h"
#include "server/http/static_files.h"
#include "server/http/upgrade_registry.h"
#include "server/realtime/endpoints.h"
#include "server/store/store.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    int exitCode = 0;
    auto config = server::parseServerConfig(argc, argv, exitCode);
    if (!config)
        return exitCode;

    // SIGTERM and SIGINT are taken by sigwait below; blocking them before any thread starts keeps
    // every pool thread from receiving them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Idle connections are cheap, descriptors are the limit: take all the system allows.
    const std::size_t openFiles = server::raiseOpenFilesLimit();

    try {
        server::TokenService tokens(server::TokenService::loadOrCreateSecret(config->data),
                                    std::chrono::hours(config->tokenHours));

        server::HttpServerOptions options;
        options.host = config->host;
        options.port = static_cast<std::uint16_t>(config->port);
        options.threads = config->threads;
        options.workerThreads = config->threads;  // as many as the store has connections
        options.tlsCertFile = config->tlsCert;
        options.tlsKeyFile = config->tlsKey;
        options.bodyLimit = config->bodyLimit;
        options.maxConnections = static_cast<std::size_t>(config->maxConnections);
        options.verifyToken = [&tokens](std::string_view token) {
            return tokens.verify(token).has_value();
        };
        // The game in the browser, from the same origin as the API and the realtime services;
        // made before the listener, so that it outlives every request.
        std::unique_ptr<server::StaticFiles> web;
        if (!config->webRoot.empty()) {
            web = std::make_unique<server::StaticFiles>(config->webRoot, "/play/");
            std::fprintf(stderr, "duelvane-server: serving %zu files of %s at /play/\n",
                         web->fileCount(), config->webRoot.string().c_str());
        }
        server::HttpServer http(options);
        std::fprintf(stderr, "duelvane-server: open-files limit %zu, at most %zu connections\n",
                     openFiles, http.maxConnections());

        auto store = server::openStore(config->db, config->data, config->threads);
        server::ApiService api(*store, tokens, *config,
                               config->publicUrl.empty() ? http.baseUrl() : config->publicUrl);
        if (web)
            web->registerRoutes(http.router());
        api.registerRoutes(http.router());

        // Cluster mode: other nodes' results reach the leaderboards as they commit, the sign-in
        // limit is counted in Redis, and chat goes between the nodes through it.
        std::unique_ptr<server::cluster::ClusterNode> node;
        std::unique_ptr<server::cluster::ChangeFeed> feed;
        if (!config->redis.empty()) {
            node =
                std::make_unique<server::cluster::ClusterNode>(config->redis, api.localLimiter());
            api.useSharedLimiter(node->signInLimiter());
            feed = std::make_unique<server::cluster::ChangeFeed>(config->db, *store,
                                                                 api.leaderboards());
        }

        // The room and chat services on /rooms and /chat; a session's user id comes from its
        // token only.
        server::realtime::RealtimeSettings realtime;
        realtime.roomsAppId = config->roomsAppId;
        realtime.chatAppId = config->chatAppId;
        realtime.serverTimeoutSeconds = config->realtimeTimeout;
        realtime.limits.maxMessagesPerSecond = config->realtimeRateLimit;
        realtime.maxQueuedMessages = static_cast<std::size_t>(config->realtimeQueueLimit);
        realtime.maxSessionQueueBytes = static_cast<std::size_t>(config->realtimeSessionQueueBytes);
        realtime.maxTotalQueueBytes = static_cast<std::size_t>(config->realtimeTotalQueueBytes);
        realtime.allowResume = config->realtimeResume;
        if (node)
            realtime.sessionIdPrefix = node->sessionPrefix();
        auto services = server::realtime::registerRealtimeServices(
            http.upgrades(), realtime,
            [&tokens](std::string_view token) -> std::optional<std::string> {
                if (auto id = tokens.verify(token))
                    return std::to_string(*id);
                return std::nullopt;
            },
            api.ledger());

        if (node) {
            auto chat = std::dynamic_pointer_cast<server::chat::ChatService>(services.chat);
            chat->setRelay(node->chatRelay(chat));
        }

        http.start();
        std::printf("duelvane-server ready on %s (store: %s)\n", http.baseUrl().c_str(),
                    store->backendName().c_str());
        std::fflush(stdout);

        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::fprintf(stderr, "duelvane-server: stopping on signal %d\n", signal);
        services.shutdown();
        if (node)
            node->leave();
        http.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duelvane-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
