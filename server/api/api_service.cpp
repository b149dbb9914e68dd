// The game backend's assembly: the shared context, the catalogue and pictures, every route.
#include "server/api/api_service.h"

#include "server/api/api_context.h"
#include "server/api/store_ledger.h"

namespace server {

// Builds the one ApiContext that the endpoint groups share, fills its card list and pictures in
// the constructor, and registers the routes on request.
struct ApiService::Impl {
    ApiContext context;
    Impl(Store& store, const TokenService& tokens, const ServerConfig& config, std::string url)
        : context(store, tokens, config, std::move(url)) {}
};

ApiService::ApiService(Store& store, const TokenService& tokens, const ServerConfig& config,
                       std::string publicUrl)
    : impl_(std::make_unique<Impl>(store, tokens, config, std::move(publicUrl))) {
    loadCatalogue(impl_->context);
    loadMedia(impl_->context);
}

ApiService::~ApiService() = default;

Leaderboards& ApiService::leaderboards() {
    return impl_->context.leaderboards;
}

LoginLimiter& ApiService::localLimiter() {
    return impl_->context.limiter;
}

void ApiService::useSharedLimiter(AttemptLimiter& limiter) {
    impl_->context.sharedLimiter = &limiter;
}

std::shared_ptr<rooms::MatchLedger> ApiService::ledger() {
    return makeStoreLedger(impl_->context);
}

void ApiService::registerRoutes(Router& router) {
    auto& api = impl_->context;
    registerCatalogue(router, api);
    registerStandings(router, api);
    registerReports(router, api);
    registerLogin(router, api);
    registerOperatorRelay(router, api);
    router.setNotFound([](const HttpRequest& request) {
        return fail(404, "There is nothing at " + request.path.substr(0, 200) + ".");
    });
}

}  // namespace server
