// The version check.
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

void addVersionRoutes(RouteTable &table, ServerState &state)
{
    // Asked with the running version and the environment; a check without either is refused.
    table.under(kRestBase).add({"GET"}, "/v1/version", [&state](const HttpRequestRecord &request, const PathParams &) {
        for (const QStringView name : {u"appVersion", u"environment"}) {
            if (queryValue(request, name).value_or(QString()).isEmpty()) {
                return badRequest(u"appVersion and environment are required"_s);
            }
        }
        const ServerSettings &settings = state.settings();
        return jsonReply({{u"version"_s, settings.appVersion},
                          {u"mustUpdate"_s, false},
                          {u"appDownloadUrl"_s, QString(settings.gatewayOrigin + u"/app/hovanta-setup.zip")}});
    });
}

} // namespace hv::dev
