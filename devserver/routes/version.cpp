// The version check.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

void addVersionRoutes(RouteTable &table, ServerState &state)
{
    table.under(kRestBase).add({"GET"}, "/v1/version", [&state](const HttpRequestRecord &, const PathParams &) {
        const ServerSettings &settings = state.settings();
        return jsonReply({{u"version"_s, settings.appVersion},
                          {u"mustUpdate"_s, false},
                          {u"appDownloadUrl"_s, QString(settings.gatewayOrigin + u"/app/hovanta-setup.zip")}});
    });
}

} // namespace hv::dev
