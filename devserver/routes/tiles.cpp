// The map tile proxy: generated tiles in the server's tile style, the same for the same coordinates.
#include <QRegularExpression>

#include "routes/route_helpers.h"
#include "server_routes.h"
#include "tile_service.h"

namespace hv::dev {

void addTileRoutes(RouteTable &table, ServerState &state)
{
    table.under(kProxyBase).add({"GET"}, "/*", [&state](const HttpRequestRecord &request, const PathParams &) {
        static const QRegularExpression tilePath(
            QStringLiteral(R"(^/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/(\d{1,9})/(\d{1,9})/(\d{1,9})\.png\z)"));
        const auto match = tilePath.match(QString::fromUtf8(request.path));
        if (!match.hasMatch()) {
            return notFound();
        }
        return state.tiles().reply(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    });
}

} // namespace hv::dev
