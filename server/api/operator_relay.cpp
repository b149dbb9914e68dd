// The operator's two public look-ups the game client makes, relayed from this origin: a page in
// a browser may read replies only from its own origin, and the operator's API is another. Only
// these two GETs are relayed, to the configured operator API; nothing else of the request goes on.
#include "server/api/api_context.h"
#include "server/http/form.h"

namespace server {

namespace {

HttpResponse relayed(const OperatorReply& reply) {
    if (reply.status == 0)
        return fail(502, "The operator's service could not be reached.");
    return HttpResponse::json(static_cast<int>(reply.status), reply.body);
}

}  // namespace

void registerOperatorRelay(Router& router, ApiContext& api) {
    const std::string detail = "/operator/api/game/employee/detail/";
    router.addPrefix({"GET"}, detail, [&api, detail](const HttpRequest& request) {
        const auto id = percentDecode(std::string_view(request.path).substr(detail.size()), false);
        if (!id || id->empty() || id->size() > 64 || id->find('/') != std::string::npos)
            return fail(404, "There is no such employee.");
        return relayed(api.operatorApi.employeeDetail(*id));
    });
    router.add({"GET"}, "/operator/api/admin/brand/list",
               [&api](const HttpRequest&) { return relayed(api.operatorApi.brandList()); });
}

}  // namespace server
